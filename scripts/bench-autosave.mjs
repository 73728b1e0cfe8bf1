// Autosave bench.
// Usage: node scripts/bench-autosave.mjs
import { runBenchPage } from './bench/runPage.mjs';

const r = await runBenchPage('autosave', { timeout: 180000, port: 4324 });
const ms = (n) => `${n.toFixed(1)} ms`;
console.log(`autosave of a ${r.elements}-element scene (median of 5)`);
console.log(`  build record: ${ms(r.buildText)} from the kept element texts (toSceneText); the scene written in one piece (toSceneJSON) ${ms(r.build)}`);
console.log(`  thumbnail (240 px):         ${ms(r.thumb)} (one run: bounds ${ms(r.boundsMs)}, render ${ms(r.renderMs)}, PNG ${ms(r.encodeMs)})`);
console.log(`  local-storage write of the list (${(r.bytes / 1e6).toFixed(2)} MB UTF-16${r.written ? '' : ', WRITE FAILED'}): ${ms(r.write)}`);
console.log(`  the list stringified whole and written (as a save wrote it before): ${ms(r.oldWhole)}`);
console.log(`  whole saveCurrentScene, with a thumbnail made in one piece: ${ms(r.whole)}`);
console.log('with the thumbnail drawn in idle slices (as the editor saves):');
console.log(`  thumbnail work within the save: ${ms(r.takeMs)} (old: ${ms(r.thumb)})   target <= 20 ms: ${r.takeMs <= 20 ? 'met' : 'MISSED'}`);
console.log(`  slices: ${r.slices}, longest ${ms(r.sliceMax)}, all together ${ms(r.sliceSum)}; thumbnail ready ${ms(r.readyAfter)} after the save   target <= 2000 ms: ${r.readyAfter <= 2000 ? 'met' : 'MISSED'}`);
console.log(`  record task of the save (saveSoon) before the thumbnail is ready: ${ms(r.firstSave)}; again with it: ${ms(r.secondSave)}`);
console.log(`  longest write task: ${ms(r.writeTask)}, of which the local-storage write ${ms(r.setItemMax)} (${r.writes} writes)`);
console.log(`  the record saved again carries the new thumbnail: ${r.savedThumb.startsWith('data:image/png') ? 'yes' : 'NO'}`);
const recordTask = Math.max(r.firstSave, r.secondSave);
console.log(`  longest task meanwhile (long-task observer, tasks over 50 ms): ${ms(r.longest)} of ${r.longTasks}; the write task ${ms(r.writeTask)}, the record task ${ms(recordTask)}   target: no task longer than the write: ${r.longest <= r.writeTask + 1 && recordTask <= r.writeTask ? 'met' : 'MISSED'}`);
