// Dense-path bench: one path of many curves crossing itself in a small box (as a crafted file may
// hold it) and one area shaded with the pencil tool, each drawn every way the page draws it, in
// headless Chromium. Prints each step's time up to the next frame and the page's longest task in
// it. With BENCH_BASE=<git revision> the same page also runs on that revision first, for figures
// before and after in one run.
// Usage: node scripts/bench-scribble.mjs [curves, default 20000] [scribble points, default 3000]; BENCH_ONLY=crafted|scribble runs one case.
import { join } from 'node:path';
import { loadavg } from 'node:os';
import { beforeAndAfter } from './bench/runPage.mjs';

const curves = process.argv[2] ?? '20000';
const points = process.argv[3] ?? '3000';
// No single task of the page may take this long on one element: the page would seem frozen.
const TARGET_MS = 1000;

async function runIn(dir) {
  const { runBenchPage } = await import(join(dir, 'scripts/bench/runPage.mjs'));
  return runBenchPage('scribble', {
    port: 4370, timeout: 1800000, query: `?curves=${curves}&points=${points}${process.env.BENCH_ONLY ? `&only=${process.env.BENCH_ONLY}` : ""}`, optimizeDeps: { include: ['fabric', 'roughjs'] },
  });
}

function report(label, cases) {
  console.log(`${label} (load average ${loadavg()[0].toFixed(1)})`);
  for (const c of cases) {
    console.log(`  ${c.name}: ${c.detail}`);
    for (const s of c.steps) {
      const verdict = s.longest < TARGET_MS ? 'met' : 'MISSED';
      console.log(`    ${s.name.padEnd(40)} ${`${s.ms.toFixed(0)} ms`.padStart(9)}   longest task ${`${s.longest.toFixed(0)} ms`.padStart(9)}   target < ${TARGET_MS} ms: ${verdict}`);
    }
  }
}

await beforeAndAfter(['scribble-page.ts', 'measure.ts'], runIn, report);
