// CPU profile of whole-selection commands on the selection bench page (`?hold`): loads one size,
// then runs the named steps in order, each up to the next drawn frame, and for each step named
// with a `+` prints its time and the functions with the most self and total time.
// Steps: selectall, discard, frames (10 panned frames with the selection held), group, ungroup,
// undo, redo, nudge, delete, duplicate, copy, cut, paste, text (the scene's text, as a save writes
// it), and the properties panel's restyles of the selection: stroke, fill, width, sloppy (level 2),
// clean (level 0).
// Usage: node scripts/bench/selection-step-profile.mjs [size] [steps, e.g. selectall,+frames,+discard] [out-prefix]
import { writeFileSync } from 'node:fs';
import { panFrames, withHeldPage } from './heldViewer.mjs';
import { profileTop } from './profileTop.mjs';

const [size = '10000', list = '+selectall,+frames,+discard', out] = process.argv.slice(2);

await withHeldPage('selection', `?sizes=${size}&hold`, 4362, async (page) => {
  page.on('console', (m) => m.type() === 'error' && console.error('page:', m.text()));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  let i = 0;
  for (const item of list.split(',')) {
    const profiled = item.startsWith('+');
    const step = item.replace(/^\+/, '');
    if (profiled) await cdp.send('Profiler.start');
    const times = step === 'frames' ? await panFrames(page) : await page.evaluate(async (name) => {
      const e = window.__engine;
      const c = e.canvas;
      const raf = () => new Promise((r) => requestAnimationFrame(r));
      const run = {
        selectall: () => e.selectAll(),
        // As the page's own Escape lets go of the selection.
        discard: () => e.trackedChange(() => { c.discardActiveObject(); c.requestRenderAll(); }),
        group: () => e.group(),
        ungroup: () => { if (c.getActiveObject()?.type !== 'group') c.setActiveObject(c.getObjects()[0]); return e.ungroup(); },
        undo: () => e.undo(),
        redo: () => e.redo(),
        nudge: () => e.nudge(1, 0),
        delete: () => e.deleteSelection(),
        duplicate: () => e.duplicateSelection(),
        copy: () => e.copy(),
        cut: () => e.cut(),
        paste: () => e.paste(),
        stroke: () => e.setStyle({ stroke: '#e03131' }),
        fill: () => e.setStyle({ fill: '#2f9e44', fillHatch: 'solid' }),
        width: () => e.setStyle({ strokeWidth: 6 }),
        sloppy: () => e.setStyle({ sloppiness: 2 }),
        clean: () => e.setStyle({ sloppiness: 0 }),
        // What a save writes.
        text: () => e.toSceneText(),
      };
      const t = performance.now();
      await run[name]();
      await raf();
      return [performance.now() - t];
    }, step);
    console.log(`${step}: ${times.map((t) => t.toFixed(0)).join(' ')} ms`);
    if (profiled) {
      const { profile } = await cdp.send('Profiler.stop');
      if (out) writeFileSync(`${out}-${i++}-${step}.cpuprofile`, JSON.stringify(profile));
      console.log(profileTop(profile));
    }
  }
});
