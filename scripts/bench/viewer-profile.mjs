// CPU profile on the viewer bench page: loads one size, then profiles `count` full redraws, or
// `count` pan cycles of 40 steps (`pan`), or `count` wheel steps (`zoom`), and prints the
// functions with the most self time.
// Usage: node scripts/bench/viewer-profile.mjs [size] [count] [out.cpuprofile] [redraw|pan|zoom]
import { writeFileSync } from 'node:fs';
import { withHeldViewer } from './heldViewer.mjs';

const [size = '10000', count = '5', out, mode = 'redraw'] = process.argv.slice(2);
await withHeldViewer(size, 4340, async (page, browser) => {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  const n = Number(count);
  const run = {
    redraw: () => page.evaluate((k) => Array.from({ length: k }, () => window.__fullRedraw()), n),
    pan: () => page.evaluate((k) => window.__panFrames(k), n),
    zoom: () => page.evaluate((k) => window.__zoomFrames(k), n),
  }[mode];
  if (!run) throw new Error(`unknown mode ${mode}`);
  // Once unprofiled, so that the profile shows warm code.
  await (mode === 'redraw' ? page.evaluate(() => window.__fullRedraw()) : mode === 'pan' ? page.evaluate(() => window.__panFrames(1)) : page.evaluate(() => window.__zoomFrames(20)));
  await cdp.send('Profiler.start');
  const times = await run();
  const { profile } = await cdp.send('Profiler.stop');
  if (out) writeFileSync(out, JSON.stringify(profile));
  const sorted = [...times].sort((a, b) => a - b);
  const q = (x) => sorted[Math.min(sorted.length - 1, Math.floor(x * sorted.length))].toFixed(1);
  console.log(`${mode} ms: ${times.length} samples, median ${q(0.5)}, p95 ${q(0.95)}, max ${sorted[sorted.length - 1].toFixed(1)}`);
  const self = new Map();
  const dt = profile.timeDeltas;
  const byId = new Map(profile.nodes.map((nd) => [nd.id, nd]));
  const total = dt.reduce((a, b) => a + b, 0);
  profile.samples.forEach((id, i) => {
    const nd = byId.get(id);
    const f = nd.callFrame;
    const key = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`;
    self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0));
  });
  console.log(`profiled ${(total / 1000).toFixed(0)} ms`);
  for (const [k, v] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 40)) console.log(`${(v / 1000).toFixed(1).padStart(8)} ms ${(100 * v / total).toFixed(1).padStart(5)}%  ${k}`);
});
