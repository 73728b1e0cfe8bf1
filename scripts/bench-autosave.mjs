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
console.log('with the thumbnail drawn in idle slices (as the editor saves):');
console.log(`  thumbnail work within the save: ${ms(r.takeMs)} (old: ${ms(r.thumb)})   target <= 20 ms: ${r.takeMs <= 20 ? 'met' : 'MISSED'}`);
console.log(`  slices: ${r.slices}, longest ${ms(r.sliceMax)}, all together ${ms(r.sliceSum)}; thumbnail ready ${ms(r.readyAfter)} after the save   target <= 2000 ms: ${r.readyAfter <= 2000 ? 'met' : 'MISSED'}`);
console.log(`  save before the thumbnail is ready: ${ms(r.firstSave)}; the save again with it: ${ms(r.secondSave)}`);
console.log(`  the record saved again carries the new thumbnail: ${r.savedThumb.startsWith('data:image/png') ? 'yes' : 'NO'}`);
console.log(`  longest task meanwhile (long-task observer, tasks over 50 ms): ${ms(r.longest)} of ${r.longTasks}; the write itself ${ms(r.write)}   ${r.longest <= r.write ? 'met' : 'MISSED (the record is built in the same task as the write)'}`);
