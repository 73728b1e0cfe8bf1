// Browser trace of pan, wheel or idle frames on the viewer bench page (held scene, view at
// rest first): per thread and event name, wall and thread time per frame, so the work outside
// the page's script (the commit of the canvases, the compositor's drawing) shows too.
// Usage: node scripts/bench/viewer-trace.mjs [size] [count: pan cycles of 40 steps, wheel or idle frames] [pan|zoom|idle] [out.json]
import { writeFileSync } from 'node:fs';
import { withHeldViewer } from './heldViewer.mjs';

const [size = '5000', count = '3', mode = 'pan', out] = process.argv.slice(2);
await withHeldViewer(size, 4341, async (page, browser) => {
  const n = Number(count);
  const run = () => page.evaluate(([m, k]) => (m === 'pan' ? window.__panFrames(k) : m === 'zoom' ? window.__zoomFrames(k) : window.__idleFrames(k)), [mode, n]);
  await page.waitForFunction(() => window.__engine.viewIsExact(), null, { timeout: 60000 });
  await (mode === 'pan' ? page.evaluate(() => window.__panFrames(1)) : page.evaluate(() => window.__zoomFrames(20)));
  await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel', 'v8', 'blink', 'cc', 'gpu', 'viz', 'disabled-by-default-devtools.timeline.frame', 'benchmark'] });
  const times = await run();
  const buf = await browser.stopTracing();
  if (out) writeFileSync(out, buf);
  const sorted = [...times].sort((a, b) => a - b);
  const q = (x) => sorted[Math.min(sorted.length - 1, Math.floor(x * sorted.length))].toFixed(1);
  console.log(`${mode}: ${times.length} frames, median ${q(0.5)}, p95 ${q(0.95)}, max ${sorted[sorted.length - 1].toFixed(1)} ms`);
  const { traceEvents } = JSON.parse(buf.toString());
  const names = new Map();
  for (const e of traceEvents) if (e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
  const main = [...names].find(([, v]) => v === 'CrRendererMain')?.[0];
  const byThread = new Map();
  for (const e of traceEvents) {
    if (e.ph !== 'X' || !e.dur) continue;
    const t = names.get(`${e.pid}:${e.tid}`) ?? `${e.pid}:${e.tid}`;
    const key = `${t} | ${e.name}`;
    const s = byThread.get(key) ?? { dur: 0, tdur: 0, n: 0 };
    s.dur += e.dur; s.tdur += e.tdur ?? 0; s.n++;
    byThread.set(key, s);
  }
  const f = times.length;
  const pick = (thread, name) => byThread.get(`${thread} | ${name}`) ?? { dur: 0, tdur: 0, n: 0 };
  const line = (label, thread, name) => {
    const s = pick(thread, name);
    return `  ${label.padEnd(44)} ${(s.tdur / 1000 / f).toFixed(2).padStart(6)} ms thread time, ${(s.n / f).toFixed(1)} a frame`;
  };
  console.log('per frame:');
  console.log(line('main thread: the frame, all of it', 'CrRendererMain', 'ProxyMain::BeginMainFrame'));
  console.log(line('  of it the frame callbacks (the page\'s script)', 'CrRendererMain', 'FrameRequestCallbackCollection::ExecuteFrameCallbacks'));
  console.log(line('  of it the commit of the layers', 'CrRendererMain', 'Commit'));
  console.log(line('    of it copies of canvases for the compositor', 'CrRendererMain', 'Canvas2DResourceProvider::ProduceCanvasResource'));
  console.log(line('compositor: drawing the frame', 'VizCompositorThread', 'Display::DrawAndSwap'));
  console.log(`main thread ${main}; per frame: wall ms, thread ms, count (all events, nested ones counted in their parents too)`);
  for (const [k, s] of [...byThread].sort((a, b) => b[1].dur - a[1].dur).slice(0, 45)) {
    console.log(`${(s.dur / 1000 / f).toFixed(2).padStart(7)} ${(s.tdur / 1000 / f).toFixed(2).padStart(7)} ${(s.n / f).toFixed(1).padStart(6)}  ${k}`);
  }
});
