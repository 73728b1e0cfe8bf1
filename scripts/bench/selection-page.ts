// Selection bench page, run in Chromium by scripts/bench-selection.mjs: on the mixed workload
// of scripts/bench/workload.ts at each size, the time of select all, the scene text a save then
// writes, arrow-key moves, duplicate, group, ungroup, restyles (stroke colour, fill, stroke width,
// sloppiness), delete, copy, cut and paste of every element, and of undo and redo of each, every
// one up to the next drawn frame, with the longest task on the way.
import { CanvasEngine, type Style } from '../../editor/engine/index';
import { sceneText } from './workload';

type Step = { name: string; ms: number; longestTask: number; fault?: string };
type Figures = { size: number; loadMs: number; steps: Step[] };
const page = window as unknown as { __bench?: Figures[] | { error: string } };

const sizes = (new URLSearchParams(location.search).get('sizes') ?? '10000,50000').split(',').map(Number);
const restyles: [string, Partial<Style>][] = [
  ['stroke colour', { stroke: '#e03131' }],
  ['fill', { fill: '#2f9e44', fillHatch: 'solid' }],
  ['stroke width', { strokeWidth: 4 }],
  ['sloppiness', { sloppiness: 2 }],
];
const raf = () => new Promise<number>((r) => requestAnimationFrame(r));

/** Long tasks seen, by start time and length. */
const tasks: { at: number; ms: number }[] = [];
new PerformanceObserver((l) => {
  for (const x of l.getEntries()) tasks.push({ at: x.startTime, ms: x.duration });
}).observe({ type: 'longtask' });

/** Waits for the long tasks up to now to be reported: they come in a later task. */
const reported = () => new Promise((r) => setTimeout(r, 0));

async function run(): Promise<Figures[]> {
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  const out: Figures[] = [];
  for (const size of sizes) {
    const { text } = await sceneText(engine, size);
    let t = performance.now();
    await engine.loadSceneJSON(text);
    await raf();
    const loadMs = performance.now() - t;
    const steps: Step[] = [];
    const time = async (name: string, command: () => unknown, expect: number) => {
      // Each command starts a task of its own, as an input does, so that its long tasks are seen.
      await new Promise((r) => setTimeout(r, 0));
      t = performance.now();
      let fault: string | undefined;
      try {
        await command();
        await raf();
      } catch (e) {
        fault = String(e);
      }
      const ms = performance.now() - t;
      await reported();
      const longestTask = Math.max(0, ...tasks.filter((x) => x.at >= t).map((x) => x.ms));
      const n = engine.getSelection().length || engine.count();
      if (!fault && n !== expect) fault = `${n} elements where ${expect} were due`;
      steps.push({ name, ms, longestTask, fault });
    };
    await time('select all', () => engine.selectAll(), size);
    // What the save that follows a change of selection writes.
    await time('scene text, all selected', () => engine.toSceneText(), size);
    await time('arrow-key move', () => engine.nudge(1, 0), size);
    await time('undo of the move', () => engine.undo(), size);
    await time('redo of the move', () => engine.redo(), size);
    engine.selectAll();
    await time('duplicate', () => engine.duplicateSelection(), size);
    await time('undo of the duplicate', () => engine.undo(), size);
    await time('redo of the duplicate', () => engine.redo(), 2 * size);
    await engine.undo();
    engine.selectAll();
    await time('group', () => engine.group(), 1);
    await time('undo of the group', () => engine.undo(), size);
    await time('redo of the group', () => engine.redo(), 1);
    engine.canvas.setActiveObject(engine.canvas.getObjects()[0]);
    await time('ungroup', () => engine.ungroup(), size);
    await time('undo of the ungroup', () => engine.undo(), 1);
    await engine.undo();
    // The properties panel's restyles of every element, as it commits them.
    for (const [name, partial] of restyles) {
      engine.selectAll();
      await time(`restyle: ${name}`, () => engine.setStyle(partial), size);
      await time('undo of the restyle', () => engine.undo(), size);
      await time('redo of the restyle', () => engine.redo(), size);
    }
    engine.selectAll();
    await time('delete', () => engine.deleteSelection(), 0);
    await time('undo of the delete', () => engine.undo(), size);
    await time('redo of the delete', () => engine.redo(), 0);
    await engine.undo();
    engine.selectAll();
    await time('copy', () => engine.copy(), size);
    await time('cut', () => engine.cut(), 0);
    await time('paste', () => engine.paste(), size);
    await time('scene text after paste', () => engine.toSceneText(), size);
    await time('undo of the paste', () => engine.undo(), 0);
    await time('redo of the paste', () => engine.redo(), size);
    out.push({ size, loadMs, steps });
    await engine.loadSceneJSON(null);
  }
  return out;
}

/**
 * `?hold`: the first size is loaded and held, its undo snapshot complete, with the engine at
 * `window.__engine`, for profiling one command at a time (scripts/bench/selection-step-profile.mjs).
 */
async function hold(): Promise<Figures[]> {
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  const { text } = await sceneText(engine, sizes[0]);
  await engine.loadSceneJSON(text);
  while (engine.history[0] && !engine.history[0].complete) await raf();
  (window as unknown as { __engine: CanvasEngine }).__engine = engine;
  // The scene's stored text, for a probe that loads it on the built page.
  (window as unknown as { __sceneText: string }).__sceneText = text;
  return [];
}

(new URLSearchParams(location.search).has('hold') ? hold() : run()).then(
  (r) => (page.__bench = r),
  (e: unknown) => (page.__bench = { error: String((e as Error)?.stack ?? e) }),
);
