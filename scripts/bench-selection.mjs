// Selection bench: select all, arrow-key moves, duplicate, group, ungroup and delete of every
// element, with undo and redo of each, on the mixed workload at 10,000 and 50,000 elements,
// headless Chromium. Each figure runs up to the next drawn frame. With BENCH_BASE=<git revision>
// the same page also runs on that revision's engine first, for figures before and after in one run.
// Usage: node scripts/bench-selection.mjs [sizes, e.g. 10000,50000]
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const base = process.env.BENCH_BASE;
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

/** The revision's tree in a temporary folder, with this tree's bench page. */
function unpack(rev) {
  const dir = mkdtempSync(join(tmpdir(), 'selection-bench-'));
  execFileSync('sh', ['-c', `git -C "${root}" archive "${rev}" | tar -x -C "${dir}"`]);
  for (const f of ['runPage.mjs', 'selection-page.ts', 'workload.ts']) cpSync(join(root, 'scripts/bench', f), join(dir, 'scripts/bench', f));
  symlinkSync(join(root, 'node_modules'), join(dir, 'node_modules'));
  return dir;
}

function report(label, results) {
  console.log(label);
  for (const r of results) {
    console.log(`  ${r.size.toLocaleString('en')} elements (load ${(r.loadMs / 1000).toFixed(1)} s)`);
    for (const s of r.steps) {
      const verdict = s.fault ? `FAILED: ${s.fault}` : s.ms <= TARGET_MS ? 'met' : 'MISSED';
      console.log(`    ${s.name.padEnd(24)} ${`${s.ms.toFixed(0)} ms`.padStart(10)}   target <= ${TARGET_MS} ms: ${verdict}`);
    }
  }
}

console.log('selection bench: every element selected; mixed workload, half hand-drawn, 1600 x 1000');
if (base) {
  const dir = unpack(base);
  try {
    report(`before (${base})`, await runIn(dir));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
report(base ? 'after (this tree)' : 'this tree', await runIn(root));
console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end of the run`);
