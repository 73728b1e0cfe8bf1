// Selection bench: select all and the scene text a save then writes, arrow-key moves, duplicate,
// group, ungroup, restyles, delete, copy, cut and paste of every element, with undo and redo of
// each, on the mixed workload at 10,000 and 50,000 elements, headless Chromium. Each figure runs up
// to the next drawn frame; beside it, the longest task on the way. With BENCH_BASE=<git revision>
// the same page also runs on that revision's engine first, for figures before and after in one run.
// Usage: node scripts/bench-selection.mjs [sizes, e.g. 10000,50000]
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { beforeAndAfter } from './bench/runPage.mjs';

const sizes = process.argv[2] ?? '10000,50000';
// A command on every element should finish within this, so the page never seems frozen.
const TARGET_MS = 2000;

async function runIn(dir) {
  const { runBenchPage } = await import(join(dir, 'scripts/bench/runPage.mjs'));
  return runBenchPage('selection', {
    port: 4358, timeout: 1800000, viewport: { width: 1600, height: 1000 }, query: `?sizes=${sizes}`,
    optimizeDeps: { include: ['fabric', 'roughjs'] },
  });
}

function report(label, results) {
  console.log(label);
  for (const r of results) {
    console.log(`  ${r.size.toLocaleString('en')} elements (load ${(r.loadMs / 1000).toFixed(1)} s)`);
    for (const s of r.steps) {
      const verdict = s.fault ? `FAILED: ${s.fault}` : s.ms <= TARGET_MS ? 'met' : 'MISSED';
      console.log(`    ${s.name.padEnd(26)} ${`${s.ms.toFixed(0)} ms`.padStart(10)}   longest task ${`${s.longestTask.toFixed(0)} ms`.padStart(8)}   target <= ${TARGET_MS} ms: ${verdict}`);
    }
  }
}

console.log('selection bench: every element selected; mixed workload, half hand-drawn, 1600 x 1000');
await beforeAndAfter(['selection-page.ts', 'workload.ts'], runIn, report);
console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end of the run`);
