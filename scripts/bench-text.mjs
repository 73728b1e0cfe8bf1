// Long-text bench: the time to open a scene holding one text of 0.25, 1 and 4 million
// characters (measuring and line layout) to its first full draw, in lines of about 80 characters
// and as one line; the draw and the thumbnail also with every line drawn, for comparison.
// Usage: node scripts/bench-text.mjs
import { runBenchPage } from './bench/runPage.mjs';

const sizes = process.env.TEXT_SIZES;
const r = await runBenchPage('text', { timeout: 600000, port: 4331, query: sizes ? `?sizes=${sizes}` : '' });
const ms = (v) => `${v.toFixed(0).padStart(6)} ms`;
console.log('open a scene with one long text in view (loadSceneJSON, then the first full draw; means of two opens);');
console.log('"every line": the same draw with every line drawn, lines out of view too');
for (const row of r.rows) {
  const shape = row.lines ? 'lines of ~80' : 'one line    ';
  console.log(`  ${String(row.chars).padStart(9)} chars, ${shape}: load ${ms(row.load)}, draw ${ms(row.draw)}, open to first draw ${ms(row.load + row.draw)}`
    + ` | every line: draw ${ms(row.drawAll)}, open to first draw ${ms(row.loadAll + row.drawAll)}`
    + ` | thumbnail ${ms(row.thumb)}, every line ${ms(row.thumbAll)} (${Math.round(row.width)} x ${Math.round(row.height)})`);
}
