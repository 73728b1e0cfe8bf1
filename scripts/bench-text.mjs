// Long-text bench: the time to open a scene holding one text of 0.25, 1 and 4 million
// characters (measuring and line layout), in lines of about 80 characters and as one line.
// Usage: node scripts/bench-text.mjs
import { runBenchPage } from './bench/runPage.mjs';

const sizes = process.env.TEXT_SIZES;
const r = await runBenchPage('text', { timeout: 600000, port: 4331, query: sizes ? `?sizes=${sizes}` : '' });
console.log('open a scene with one long text (loadSceneJSON, then one full draw)');
for (const row of r.rows) {
  const shape = row.lines ? 'lines of ~80' : 'one line    ';
  console.log(`  ${String(row.chars).padStart(9)} chars, ${shape}: load ${row.load.toFixed(0).padStart(6)} ms, draw ${row.draw.toFixed(0).padStart(5)} ms (${Math.round(row.width)} x ${Math.round(row.height)})`);
}
