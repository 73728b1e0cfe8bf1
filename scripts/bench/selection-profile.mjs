// CPU profile of one whole-selection command on the viewer bench page: loads one size, selects
// every element, runs the command once unprofiled (and undoes it) so the code is warm, then
// profiles it up to the next drawn frame and prints the functions with the most self and total time.
// Usage: node scripts/bench/selection-profile.mjs [size] [mode, one of `modes` below] [out.cpuprofile]
import { writeFileSync } from 'node:fs';
import { withHeldViewer } from './heldViewer.mjs';

const [size = '10000', mode = 'duplicate', out] = process.argv.slice(2);

// Each mode: what to set up before the profile, and the command profiled.
const modes = {
  duplicate: { before: 'selectAll', run: 'duplicate' },
  'undo-duplicate': { before: 'selectAll duplicate', run: 'undo' },
  'redo-duplicate': { before: 'selectAll duplicate undo', run: 'redo' },
  delete: { before: 'selectAll', run: 'delete' },
  'undo-delete': { before: 'selectAll delete', run: 'undo' },
  'redo-delete': { before: 'selectAll delete undo', run: 'redo' },
  nudge: { before: 'selectAll', run: 'nudge' },
  'undo-nudge': { before: 'selectAll nudge', run: 'undo' },
  'redo-nudge': { before: 'selectAll nudge undo', run: 'redo' },
  'undo-group': { before: 'selectAll group', run: 'undo' },
  'redo-group': { before: 'selectAll group undo', run: 'redo' },
};
const m = modes[mode];
if (!m) throw new Error(`unknown mode ${mode}`);

await withHeldViewer(size, 4341, async (page) => {
  const steps = (list) => page.evaluate(async (names) => {
    const e = window.__engine;
    const raf = () => new Promise((r) => requestAnimationFrame(r));
    const act = { selectAll: () => e.selectAll(), duplicate: () => e.duplicateSelection(), delete: () => e.deleteSelection(),
      nudge: () => e.nudge(1, 0), group: () => e.group(), undo: () => e.undo(), redo: () => e.redo() };
    const t = performance.now();
    for (const n of names) {
      await act[n]();
      await raf();
    }
    return performance.now() - t;
  }, list.split(' '));
  // warm: the whole sequence, then back to the loaded scene
  const all = `${m.before} ${m.run}`.split(' ');
  await steps(all.join(' '));
  const undos = all.filter((s) => !['selectAll', 'undo', 'redo'].includes(s)).length - all.filter((s) => s === 'undo').length + all.filter((s) => s === 'redo').length;
  for (let i = 0; i < undos; i++) await steps('undo');
  await page.evaluate(() => window.__engine.canvas.discardActiveObject());
  await steps(m.before);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  const ms = await steps(m.run);
  const { profile } = await cdp.send('Profiler.stop');
  if (out) writeFileSync(out, JSON.stringify(profile));
  console.log(`${mode} at ${size}: ${ms.toFixed(0)} ms to the next frame`);
  const byId = new Map(profile.nodes.map((nd) => [nd.id, nd]));
  const parent = new Map();
  for (const nd of profile.nodes) for (const c of nd.children ?? []) parent.set(c, nd.id);
  const key = (nd) => `${nd.callFrame.functionName || '(anon)'} ${nd.callFrame.url.split('/').pop().split('?')[0]}:${nd.callFrame.lineNumber}`;
  const self = new Map();
  const total = new Map();
  const dt = profile.timeDeltas;
  let sum = 0;
  profile.samples.forEach((id, i) => {
    const d = dt[i + 1] ?? 0;
    sum += d;
    const nd = byId.get(id);
    self.set(key(nd), (self.get(key(nd)) ?? 0) + d);
    const seen = new Set();
    for (let n = id; n !== undefined; n = parent.get(n)) {
      const k = key(byId.get(n));
      if (seen.has(k)) continue;
      seen.add(k);
      total.set(k, (total.get(k) ?? 0) + d);
    }
  });
  console.log(`profiled ${(sum / 1000).toFixed(0)} ms`);
  const show = (title, map, n) => {
    console.log(title);
    for (const [k, v] of [...map].sort((a, b) => b[1] - a[1]).slice(0, n)) console.log(`${(v / 1000).toFixed(1).padStart(8)} ms ${((100 * v) / sum).toFixed(1).padStart(5)}%  ${k}`);
  };
  show('self', self, 30);
  show('total', total, 60);
});
