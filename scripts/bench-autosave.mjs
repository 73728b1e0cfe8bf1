// Autosave bench.
// Usage: node scripts/bench-autosave.mjs
import { runBenchPage } from './bench/runPage.mjs';

const r = await runBenchPage('autosave', { timeout: 180000, port: 4324 });
const ms = (n) => `${n.toFixed(1)} ms`;
console.log(`autosave of a ${r.elements}-element scene (median of 5)`);
console.log(`  build record (toSceneJSON): ${ms(r.build)}`);
console.log(`  thumbnail (240 px):         ${ms(r.thumb)} (one run: bounds ${ms(r.boundsMs)}, render ${ms(r.renderMs)}, PNG ${ms(r.encodeMs)})`);
console.log(`  write list (${(r.bytes / 1e6).toFixed(2)} MB UTF-16${r.written ? '' : ', WRITE FAILED'}): ${ms(r.write)}`);
console.log(`  whole saveCurrentScene:     ${ms(r.whole)}`);
