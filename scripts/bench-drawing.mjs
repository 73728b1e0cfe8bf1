// Drawing bench: the frames of a rectangle dragged out, a pencil stroke and a text typed over a
// large scene with every element in view, of the pointer moved over it, of a change of tool,
// and of the undo and redo of one element's move, on the mixed workload at 5,000 and 10,000
// elements, headless Chromium. With
// BENCH_BASE=<git revision> the same page also runs on that revision's engine first, for
// figures before and after in one run.
// Usage: node scripts/bench-drawing.mjs [sizes, e.g. 5000,10000]
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { beforeAndAfter } from './bench/runPage.mjs';

const sizes = process.argv[2] ?? '5000,10000';

async function runIn(dir) {
  const { runBenchPage } = await import(join(dir, 'scripts/bench/runPage.mjs'));
  return runBenchPage('drawing', {
    port: 4366, timeout: 900000, viewport: { width: 1600, height: 1000 }, query: `?sizes=${sizes}`,
    optimizeDeps: { include: ['fabric', 'roughjs'] },
  });
}

const ms = (v) => `${v.toFixed(1)} ms`.padStart(9);

function report(label, results) {
  console.log(label);
  for (const r of results) {
    console.log(`  ${r.size.toLocaleString('en')} elements`);
    for (const g of r.gestures) {
      const ends = g.press || g.release ? `   press ${ms(g.press)}  release ${ms(g.release)}` : '';
      console.log(`    ${g.name.padEnd(26)} frame median ${ms(g.median)}  p95 ${ms(g.p95)}  max ${ms(g.max)} (${g.frames} frames)${ends}`);
    }
    for (const s of r.steps) console.log(`    ${s.name.padEnd(26)} ${ms(s.ms)} to the next frame`);
  }
}

console.log('drawing bench: every element in view; mixed workload, half hand-drawn, 1600 x 1000; one frame at 60 Hz is 16.7 ms');
await beforeAndAfter(['drawing-page.ts', 'workload.ts', 'measure.ts'], runIn, report);
console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end of the run`);
