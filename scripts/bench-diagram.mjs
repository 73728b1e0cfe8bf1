// Connector bench.
// Usage: node scripts/bench-diagram.mjs
import { runBenchPage } from './bench/runPage.mjs';

const result = await runBenchPage('diagram', { port: 4313 });
console.log('connectors: 1,000 shapes + 1,000 bound arrows');
console.log(`  elements on canvas:                 ${result.elements}`);
console.log(`  updateConnectors, one shape dragged: median ${result.dragPassMedianMs.toFixed(2)} ms, max ${result.dragPassMaxMs.toFixed(2)} ms`);
console.log(`  updateConnectors, nothing moved:     median ${result.idlePassMedianMs.toFixed(2)} ms`);
