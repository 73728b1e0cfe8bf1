// Engine bench: mixed scenes of 1,000, 5,000 and 10,000 elements in headless Chromium.
// Usage: node scripts/bench.mjs (npm run bench runs this and every other editor bench)
import { cpus, loadavg } from 'node:os';
import { runBenchPage } from './bench/runPage.mjs';

const results = await runBenchPage('engine', {
  port: 4311,
  optimizeDeps: { include: ['fabric', 'roughjs'] },
});
const ms = (n) => `${n.toFixed(1)} ms`.padStart(10);
console.log('engine bench: mixed scenes (rectangles, ellipses, paths, texts, groups), headless Chromium, 1280 x 800');
// Figures scale with whatever else the machine runs: say how busy it was.
console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end of the run`);
console.log('  elements   load       write      commit     pan median  pan p95    heap after load  scene text');
for (const r of results) {
  const heap = r.heapMB === null ? 'n/a' : `${r.heapMB.toFixed(1)} MB`;
  console.log(`  ${String(r.size).padStart(8)} ${ms(r.load)} ${ms(r.write)} ${ms(r.commit)} ${ms(r.panMedian)} ${ms(r.panP95)}   ${heap.padStart(10)}      ${r.textMB.toFixed(1)} MB`);
}
const big = results.find((r) => r.size === 10000);
const mid = results.find((r) => r.size === 5000);
console.log(`targets: load of 10,000 <= 1000 ms: ${big.load <= 1000 ? 'met' : 'missed'} (${big.load.toFixed(0)} ms)`);
// Each pan step here asks for a full redraw of its own (renderAll), which the view layer answers
// by drawing every element: the pan targets of the shown view are in the viewer bench.
console.log(`  pan here is one full redraw per step (${mid.panP95.toFixed(1)} ms p95 at 5,000); pan and zoom targets: viewer bench`);
