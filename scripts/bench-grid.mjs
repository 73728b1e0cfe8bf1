// Grid bench: one dot-grid paint at size 10 on a 1920 x 1080 screen, the path of all dots against the
// repeated tile (in turns, same run); zoomed to a step of 5.3 pixels, the path against the dots painted
// into the pixels; and the engine's construction; headless Chromium.
// Usage: node scripts/bench-grid.mjs
import { cpus, loadavg } from 'node:os';
import { runBenchPage } from './bench/runPage.mjs';

const r = await runBenchPage('grid', {
  port: 4339,
  viewport: { width: 1920, height: 1080 },
  optimizeDeps: { include: ['fabric'] },
});
console.log(`grid bench: ${r.dots} dots, median of ${r.repeats} paints each; ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)}`);
console.log(`  dot grid as one path:      ${r.path.toFixed(1)} ms`);
console.log(`  dot grid as repeated tile: ${r.tile.toFixed(1)} ms`);
console.log(`zoomed out, a step of ${r.zoomedStep} pixels: ${r.zoomedDots} dots, median of ${r.repeats / 4} paints each`);
console.log(`  dot grid as one path:        ${r.zoomedPath.toFixed(1)} ms`);
console.log(`  dot grid into the pixels:    ${r.zoomedPixels.toFixed(1)} ms (the first, reading the dots' placements back: ${r.firstPixels.toFixed(1)} ms)`);
console.log(`  engine construction (median of 8): ${r.construct.toFixed(1)} ms`);
