// Tools bench.
// Usage: node scripts/bench-tools.mjs
import { runBenchPage } from './bench/runPage.mjs';

const r = await runBenchPage('tools', { timeout: 120000, port: 4314 });
const ms = (n) => `${n.toFixed(1)} ms`;
console.log('hand-drawn shapes: 1,000 built with makeShape and added (then one full render)');
console.log(`  rectangles, level 1:  build ${ms(r.rect1.built)}, with render ${ms(r.rect1.rendered)}`);
console.log(`  rectangles, level 2:  build ${ms(r.rect2.built)}, with render ${ms(r.rect2.rendered)}`);
console.log(`  ellipses, level 2:    build ${ms(r.ellipse2.built)}, with render ${ms(r.ellipse2.rendered)}`);
console.log(`pencil stroke: ${r.pencil.received} points received`);
console.log(`  point rule per move:  median ${r.pencil.moveMedian.toFixed(3)} ms, max ${r.pencil.moveMax.toFixed(2)} ms`);
console.log(`  endPencil (simplify, ribbon, commit): ${ms(r.pencil.finish)}, ${r.pencil.kept} points kept`);
