// Viewer bench: the mixed workload (scripts/bench/workload.ts) with every element in view,
// headless Chromium, 1600 x 1000. Usage: node scripts/bench-viewer.mjs [sizes, e.g. 5000,10000]
import { cpus, loadavg } from 'node:os';
import { runBenchPage } from './bench/runPage.mjs';

const sizes = process.argv[2] ?? '1000,5000,10000,50000,100000';
const results = await runBenchPage('viewer', {
  port: 4332,
  timeout: 900000,
  viewport: { width: 1600, height: 1000 },
  query: `?sizes=${sizes}`,
  optimizeDeps: { include: ['fabric', 'roughjs'] }, handFont: true,
});
const ms = (n) => (n === null ? 'n/a' : `${n.toFixed(1)} ms`).padStart(10);
console.log('viewer bench: 40% rectangles, 25% ellipses, 15% polygons, 10% lines, 10% texts, half hand-drawn; all in view, 1600 x 1000');
console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end of the run`);
console.log('  elements   load       pan median  pan p95    zoom p95   zoom rest  heap after load  scene text');
for (const r of results) {
  const heap = r.heapMB === null ? 'n/a' : `${r.heapMB.toFixed(1)} MB`;
  console.log(`  ${String(r.size).padStart(8)} ${ms(r.load)} ${ms(r.panMedian)} ${ms(r.panP95)} ${ms(r.zoomP95)} ${ms(r.restMs)}   ${heap.padStart(10)}      ${r.textMB.toFixed(1)} MB`);
}
const at = (n) => results.find((r) => r.size === n);
const check = (label, value, target, unit = 'ms') =>
  value === undefined || value === null ? null : `  ${label}: ${value.toFixed(1)} ${unit} (target <= ${target} ${unit}) ${value <= target ? 'met' : 'MISSED'}`;
const lines = [
  check('pan frame p95 at 5,000', at(5000)?.panP95, 16.7),
  check('pan frame p95 at 10,000', at(10000)?.panP95, 33),
  check('wheel-zoom frame p95 at 5,000', at(5000)?.zoomP95, 16.7),
  check('wheel-zoom frame p95 at 10,000', at(10000)?.zoomP95, 33),
  check('full detail after the wheel rests, 10,000', at(10000)?.restMs, 150),
  check('the same with the redraw at rest kept on the page, 10,000', at(10000)?.pageRestMs, 150),
  check('heap after loading 10,000', at(10000)?.heapMB, 40, 'MB'),
  check('load of 10,000 (text to first full draw)', at(10000)?.load, 1000),
].filter(Boolean);
console.log('pan and wheel frames (median, p95) against idle animation frames with nothing to do (median, p95), stamp to stamp and timed as the pan frames are:');
for (const r of results) console.log(`  ${String(r.size).padStart(8)}   idle stamps ${ms(r.idleMedian)} ${ms(r.idleP95)}   idle timed ${ms(r.idleClockMedian)} ${ms(r.idleClockP95)}   pan ${ms(r.panMedian)} ${ms(r.panP95)}   zoom p95 ${ms(r.zoomP95)}`);
console.log('frames that let a display frame pass without a new picture (longer than 1.5 idle intervals): idle of 61, pan and wheel of all timed:');
for (const r of results) console.log(`  ${String(r.size).padStart(8)}   idle ${r.late.idle}   pan ${r.late.pan} of ${r.late.frames}   wheel ${r.late.zoom ?? 'n/a'} of ${r.late.zoomFrames ?? 'n/a'}`);
console.log('while the wheel turned (bursts of 60, 20 and 20 steps): full redraws, redraws at rest started and dropped; at rest: time to full detail (median; each burst) and how the last one was made:');
const f0 = (n) => (n ?? 0).toFixed(1);
const way = (w) => (!w ? 'n/a' : w.way === 'page' ? `page, ${w.parts} parts, ${f0(w.workMs)} ms` : `workers: view handed over ${f0(w.posted)} ms, bands ${f0(w.bands)} ms (slowest band's painting ${f0(w.paint)} ms), put ${f0(w.put)} ms`);
const each = (xs) => (xs ?? []).map((x) => x.toFixed(0)).join(', ');
for (const r of results) {
  console.log(`  ${String(r.size).padStart(8)}   ${r.zoomFullRedraws ?? 'n/a'} full, ${r.zoomRestsDropped ?? 'n/a'} dropped   rest ${ms(r.restMs)} (${each(r.rests)}; ${(r.ways ?? []).join(', ')})   ${way(r.restWay)}`);
  console.log(`  ${''.padStart(8)}   the same, kept on the page: rest ${ms(r.pageRestMs)} (${each(r.pageRests)})   ${way(r.pageRestWay)}`);
}
console.log('load, of which the history snapshot and the first full draw; main-thread time of a pan step (median):');
for (const r of results) console.log(`  ${String(r.size).padStart(8)} ${ms(r.load)}   snapshot ${ms(r.snapshotMs)}   draw ${ms(r.drawMs)}   pan step ${ms(r.panJs)}   longest task of the load ${ms(r.longestLoadTask)}`);
console.log('one draw of every element at the fitted view (median of 5): each element\'s own render, then the list draw the view uses:');
for (const r of results) console.log(`  ${String(r.size).padStart(8)} ${ms(r.ownRenderMs)} -> ${ms(r.listDrawMs)}`);
console.log('targets:');
for (const l of lines) console.log(l);
for (const n of [50000, 100000]) {
  const r = at(n);
  if (r) console.log(`  ${n.toLocaleString('en')} elements: load ${r.load.toFixed(0)} ms, longest task of the load ${r.longestLoadTask.toFixed(0)} ms, pan p95 ${r.panP95.toFixed(1)} ms (reported, no target)`);
}
