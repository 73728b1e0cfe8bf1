// Runs every editor bench one after another, so that none competes with another for the machine.
// Each bench prints its figures next to their targets.
import { spawnSync } from 'node:child_process';

const benches = ['bench.mjs', 'bench-viewer.mjs', 'bench-tools.mjs', 'bench-diagram.mjs', 'bench-history.mjs', 'bench-heap.mjs', 'bench-autosave.mjs', 'bench-export.mjs', 'bench-text.mjs', 'bench-grid.mjs', 'bench-selection.mjs', 'bench-heldkey.mjs', 'bench-drawing.mjs', 'bench-drag.mjs'];
let failed = 0;
for (const b of benches) {
  const r = spawnSync(process.execPath, [new URL(b, import.meta.url).pathname], { stdio: 'inherit' });
  if (r.status !== 0) failed++;
  console.log('');
}
process.exit(failed ? 1 : 0);
