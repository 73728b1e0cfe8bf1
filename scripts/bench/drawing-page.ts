// Drawing bench page, run in Chromium by scripts/bench-drawing.mjs: on the mixed workload of
// scripts/bench/workload.ts at each size, every element in view, the frames of the drawing
// tools as a user draws over the scene (a rectangle dragged out, a pencil stroke, a text typed),
// of the pointer moved over it with the select tool,
// of a change of tool, and of the undo and redo of one element's move. Each frame is timed from
// the input to the next drawn frame.
import { CanvasEngine } from '../../editor/engine/index';
import { fire } from '../../editor/engine/testing/pointer';
import type { IText } from 'fabric';
import { fittedView, sceneText } from './workload';
import { quantile } from './measure';

type Gesture = { name: string; median: number; p95: number; max: number; press: number; release: number; frames: number };
type Figures = { size: number; gestures: Gesture[]; steps: { name: string; ms: number }[] };
const page = window as unknown as { __bench?: Figures[] | { error: string } };

const sizes = (new URLSearchParams(location.search).get('sizes') ?? '5000,10000').split(',').map(Number);
const raf = () => new Promise<number>((r) => requestAnimationFrame(r));
const W = 1600;
const H = 1000;

async function timed(input: () => unknown) {
  const t = performance.now();
  await input();
  await raf();
  return performance.now() - t;
}

/** A pointer gesture from `points[0]`, through the rest, released at the last; the frame of each input. */
async function gesture(engine: CanvasEngine, name: string, points: [number, number][]): Promise<Gesture> {
  const [first, ...moves] = points;
  const press = await timed(() => fire(engine, 'mousedown', ...first));
  const frames: number[] = [];
  for (const p of moves) frames.push(await timed(() => fire(engine, 'mousemove', ...p)));
  const release = await timed(() => fire(engine, 'mouseup', ...points[points.length - 1]));
  await settle();
  return { name, median: quantile(frames, 0.5), p95: quantile(frames, 0.95), max: Math.max(...frames), press, release, frames: frames.length };
}

/** Lets the redraw at rest of the last change finish before the next gesture. */
async function settle() {
  await new Promise((r) => setTimeout(r, 600));
  await raf();
}

async function typing(engine: CanvasEngine): Promise<Gesture> {
  engine.setTool('text');
  await raf();
  const press = await timed(() => {
    fire(engine, 'mousedown', W / 2, H / 2);
    fire(engine, 'mouseup', W / 2, H / 2);
  });
  const text = engine.canvas.getActiveObject() as IText;
  const area = text.hiddenTextarea!;
  const typed = 'The quick brown fox jumps';
  const frames: number[] = [];
  // Typed in, then taken back a character at a time.
  for (const value of [...typed].map((_, i) => typed.slice(0, i + 1)).concat([...typed].map((_, i) => typed.slice(0, typed.length - 1 - i)).slice(0, 10))) {
    frames.push(await timed(() => {
      area.value = value;
      area.selectionStart = area.selectionEnd = value.length;
      area.dispatchEvent(new Event('input'));
    }));
  }
  const release = await timed(() => engine.setTool('select'));
  await settle();
  return { name: 'text typed, then deleted', median: quantile(frames, 0.5), p95: quantile(frames, 0.95), max: Math.max(...frames), press, release, frames: frames.length };
}

/** The pointer moved over the scene with the select tool, pressing nothing. */
async function hover(engine: CanvasEngine): Promise<Gesture> {
  engine.setTool('select');
  await settle();
  const frames: number[] = [];
  for (let i = 0; i < 60; i++) frames.push(await timed(() => fire(engine, 'mousemove', W / 4 + i * 13, H / 4 + i * 8)));
  return { name: 'pointer moved over it', median: quantile(frames, 0.5), p95: quantile(frames, 0.95), max: Math.max(...frames), press: 0, release: 0, frames: frames.length };
}

async function run(): Promise<Figures[]> {
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  const out: Figures[] = [];
  for (const size of sizes) {
    const { text, bounds } = await sceneText(engine, size);
    engine.canvas.setViewportTransform(fittedView(bounds, W, H));
    await engine.loadSceneJSON(text);
    await raf();
    await settle();
    const gestures: Gesture[] = [];
    const steps: { name: string; ms: number }[] = [];
    // Pressed in the margin the fitted view leaves, where no element is, and drawn over the scene.
    steps.push({ name: 'change of tool', ms: await timed(() => engine.setTool('rect')) });
    await settle();
    const rect: [number, number][] = [[12, 12]];
    for (let i = 1; i <= 30; i++) rect.push([12 + i * 12, 12 + i * 8]);
    gestures.push(await gesture(engine, 'rectangle dragged out', rect));
    engine.setTool('pencil');
    await settle();
    const stroke: [number, number][] = [[12, H / 2]];
    for (let i = 1; i <= 60; i++) stroke.push([12 + i * 12, H / 2 + 40 * Math.sin(i / 4)]);
    gestures.push(await gesture(engine, 'pencil stroke', stroke));
    gestures.push(await typing(engine));
    gestures.push(await hover(engine));
    const o = engine.canvas.getObjects()[Math.floor(size / 2)];
    o.set({ left: o.left + 30 });
    o.setCoords();
    engine.commit();
    await raf();
    await settle();
    steps.push({ name: 'undo of one element\'s move', ms: await timed(() => engine.undo()) });
    await settle();
    steps.push({ name: 'redo of it', ms: await timed(() => engine.redo()) });
    out.push({ size, gestures, steps });
    await engine.loadSceneJSON(null);
  }
  return out;
}

run().then(
  (r) => (page.__bench = r),
  (e: unknown) => (page.__bench = { error: String((e as Error)?.stack ?? e) }),
);
