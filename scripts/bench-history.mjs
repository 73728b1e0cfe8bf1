// Undo history bench: commit, undo and redo of a one-element edit, and the heap of 120 edits,
// on a 10,000-element scene. With BENCH_BASE=<git revision> the same page also runs on that
// revision's engine (unpacked into a temporary folder), for figures before and after in one run.
// Usage: node scripts/bench-history.mjs   (BENCH_BASE=main node scripts/bench-history.mjs)
import { join } from 'node:path';
import { beforeAndAfter } from './bench/runPage.mjs';

async function runIn(dir) {
  const { runBenchPage } = await import(join(dir, 'scripts/bench/runPage.mjs'));
  return runBenchPage('history', { port: 4347, timeout: 600000, optimizeDeps: { include: ['fabric', 'roughjs'] }, host: { width: 1600, height: 1000 } });
}

const ms = (n) => `${n.toFixed(1)} ms`;
const mb = (n) => `${n.toFixed(1)} MB`;
const check = (ok) => (ok ? 'met' : 'MISSED');

function report(label, r) {
  const growth = r.heapAfter120 - r.heapAfterLoad;
  console.log(`${label}: ${r.elements} elements, scene text ${mb(r.textMB)}`);
  console.log(`  history commit (one element moved):  ${ms(r.commit).padStart(9)} (max ${ms(r.commitMax)})   target <= 8 ms: ${check(r.commit <= 8)}`);
  console.log(`  undo of a one-element edit:          ${ms(r.undo).padStart(9)}   target <= 16 ms: ${check(r.undo <= 16)}`);
  console.log(`  redo of a one-element edit:          ${ms(r.redo).padStart(9)}   target <= 16 ms: ${check(r.redo <= 16)}`);
  console.log(`  JS heap after load:                  ${mb(r.heapAfterLoad).padStart(9)}   (empty page ${mb(r.heapEmpty)})`);
  console.log(`  JS heap after 120 one-element edits: ${mb(r.heapAfter120).padStart(9)}   target <= 60 MB: ${check(r.heapAfter120 <= 60)}; the history's growth ${mb(growth)}`);
}

console.log('history bench: 10,000 mixed elements, half hand-drawn, headless Chromium (medians of 15)');
await beforeAndAfter(['history-page.ts'], runIn, report);
