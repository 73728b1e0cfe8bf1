// Dense-path bench page, run in Chromium by scripts/bench-scribble.mjs. Drawings of one element
// each: a path of many curves crossing itself inside a small box (as a crafted file may hold it),
// stroked and then filled, and an area shaded by scribbling back and forth with the pencil tool.
// For each, the time of every draw the page makes of it on its own thread (the first draw after
// loading, the redraw on selecting it, the pointer's pixel test, a pan frame whose new strip it
// reaches, the redraw at rest, the pencil's preview frames while scribbling) and of the exports,
// with the page's longest task in each step.
import { CanvasEngine } from '../../editor/engine/index';
import { contentBounds } from '../../editor/export/canvasRegions';
import { bandPng, prepareBandWorkers } from '../../editor/export/bandExport';
import { buildDrawingPDF, buildSVG } from '../../editor/export/imageExport';
import { renderRegionCanvas, withBackground } from '../../editor/export/render';
import { REST_MS, sceneLayer } from '../../editor/engine/render/sceneLayer';
import { quantile } from './measure';

type Step = { name: string; ms: number; longest: number };
type Case = { name: string; detail: string; steps: Step[] };
const page = window as unknown as { __bench?: Case[] | { error: string } };
const params = new URLSearchParams(location.search);
const curves = Number(params.get('curves') ?? 20000);
const scribblePoints = Number(params.get('points') ?? 3000);

const raf = () => new Promise<number>((r) => requestAnimationFrame(r));
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Long tasks of the page since the last `take`. */
const tasks: number[] = [];
new PerformanceObserver((list) => {
  for (const e of list.getEntries()) tasks.push(e.duration);
}).observe({ type: 'longtask', buffered: false });
const takeLongest = () => {
  const m = tasks.length ? Math.max(...tasks) : 0;
  tasks.length = 0;
  return m;
};

/** A path of `n` cubic curves, each reaching across a 100 × 60 box (the page also runs on trees without the engine's fixture). */
function crossingPath(n: number) {
  return [['M', 0, 0], ...Array.from({ length: n }, (_, i) => ['C', i % 97, (i * 7) % 53, (i * 3) % 89, i % 41, (i * 11) % 101, (i * 5) % 61])];
}

/** Pointer positions of a hand shading a 150 × 60 area: passes back and forth, drifting up and down over it. */
function scribble(n: number): { x: number; y: number }[] {
  let seed = 7;
  const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  const pts: { x: number; y: number }[] = [];
  let x = 0;
  let dir = 1;
  for (let i = 0; i < n; i++) {
    x += dir * 3 + (rnd() - 0.5);
    if (x > 150 || x < 0) dir = -dir;
    pts.push({ x: 300 + x, y: 300 + 30 + 28 * Math.sin(i * 0.0185) + (rnd() - 0.5) * 2 });
  }
  return pts;
}

async function step(steps: Step[], name: string, run: () => unknown) {
  await raf();
  takeLongest();
  const t0 = performance.now();
  await run();
  await raf();
  const ms = performance.now() - t0;
  // Long tasks are reported a moment after they end.
  await pause(50);
  steps.push({ name, ms, longest: takeLongest() });
}

/** Waits until the kept drawing is the full-detail drawing of the view again. */
async function waitForRest(layer: NonNullable<ReturnType<typeof sceneLayer>>) {
  const until = performance.now() + 120000;
  while (!layer.exact && performance.now() < until) await pause(5);
}

/** Every draw the page makes of the scene's one element, and its exports. */
async function drawsOf(engine: CanvasEngine, steps: Step[]) {
  const canvas = engine.canvas;
  const el = canvas.getObjects()[0];
  const layer = sceneLayer(canvas)!;
  await step(steps, 'select it (full redraw)', () => {
    canvas.setActiveObject(el);
    canvas.requestRenderAll();
  });
  // The pointer over it: the canvas tests the element's own drawing under the pointer.
  const c = el.getCenterPoint();
  const vp = canvas.viewportTransform;
  await step(steps, 'pointer over it (pixel test)', () => {
    (canvas as unknown as { isTargetTransparent(o: unknown, x: number, y: number): boolean }).isTargetTransparent(el, c.x * vp[0] + vp[4], c.y * vp[3] + vp[5]);
  });
  await step(steps, 'deselect (full redraw)', () => {
    canvas.discardActiveObject();
    canvas.requestRenderAll();
  });
  // A pan whose new strip the element reaches: it comes into view from the left.
  const box = el.getBoundingRect();
  const top = canvas.viewportTransform[5];
  canvas.setViewportTransform([1, 0, 0, 1, -box.left - box.width / 2, top]);
  await raf();
  await waitForRest(layer);
  const full = layer.fullRedraws;
  // The rest is held back past the pan's own step, to be timed in a step of its own.
  layer.restMs = 400;
  // Drawn by the next frame, as a pan's move is.
  await step(steps, 'pan frame, element in the new strip', () => canvas.setViewportTransform([1, 0, 0, 1, -box.left + 40, top]));
  if (layer.fullRedraws !== full) steps[steps.length - 1].name += ' (drawn in full)';
  await step(steps, 'redraw at rest after the pan', () => waitForRest(layer));
  layer.restMs = REST_MS;
  canvas.setViewportTransform([1, 0, 0, 1, 0, 0]);
  await raf();
  const region = contentBounds(canvas);
  await step(steps, 'PNG at 2x, page (draw only)', () => withBackground(canvas, '#ffffff', () => renderRegionCanvas(canvas, region, 2)).getContext('2d')!.getImageData(0, 0, 1, 1));
  prepareBandWorkers();
  await pause(500);
  await step(steps, 'PNG at 2x, painted in bands', async () => {
    if (!(await bandPng(canvas, region, 2, '#ffffff'))) throw new Error('the PNG was not painted in bands');
  });
  await step(steps, 'PDF (2x picture)', () => buildDrawingPDF(canvas, 'full', '#ffffff'));
  await step(steps, 'SVG text', () => buildSVG(canvas, '#ffffff'));
}

async function crafted(engine: CanvasEngine, filled: boolean): Promise<Case> {
  const steps: Step[] = [];
  const paint = filled ? { stroke: '', fill: '#1e1e1e' } : { stroke: '#1e1e1e', strokeWidth: 2, fill: 'transparent' };
  const record = { type: 'Path', originX: 'left', originY: 'top', left: 200, top: 200, ...paint, path: crossingPath(curves) };
  const text = JSON.stringify({ version: '7.3.1', objects: [record] });
  await step(steps, 'load and first draw', () => engine.loadSceneJSON(text));
  await drawsOf(engine, steps);
  const detail = `${curves.toLocaleString('en')} curves in a 100 × 60 box, ${filled ? 'filled, no stroke' : 'stroke width 2'}`;
  return { name: filled ? 'crafted path, filled' : 'crafted path', detail, steps };
}

async function scribbled(engine: CanvasEngine): Promise<Case> {
  const steps: Step[] = [];
  await engine.loadSceneJSON(null);
  engine.setTool('pencil');
  const pts = scribble(scribblePoints);
  const e = { pointerType: 'mouse', pressure: 0.5 } as never;
  // The preview is stroked on every move; the frames are timed as the page paints them.
  const frames: number[] = [];
  takeLongest();
  const t0 = performance.now();
  engine.startPencil(pts[0], e);
  for (let i = 1; i < pts.length; i++) {
    engine.pencilMove(pts[i], e);
    if (i % 4 === 0) {
      const f0 = performance.now();
      engine.canvas.renderAll();
      frames.push(performance.now() - f0);
      // Each frame its own task, as the pointer's events come.
      await pause(0);
    }
  }
  engine.endPencil();
  await raf();
  await pause(50);
  steps.push({ name: `scribble with previews (${frames.length} frames, p95 ${quantile(frames, 0.95).toFixed(1)} ms, max ${Math.max(...frames).toFixed(1)} ms)`, ms: performance.now() - t0, longest: takeLongest() });
  const el = engine.canvas.getObjects()[0] as unknown as { path: unknown[]; fill: unknown; stroke: unknown };
  const text = engine.serialize();
  await step(steps, 'load and first draw', () => engine.loadSceneJSON(text));
  await drawsOf(engine, steps);
  const paint = el.stroke ? 'stroked' : 'filled';
  return { name: 'pencil scribble', detail: `${scribblePoints} pointer points in a 150 × 60 area, kept as a ${paint} outline of ${el.path.length} commands`, steps };
}

async function run(): Promise<Case[]> {
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  const only = params.get('only');
  const out: Case[] = [];
  if (only !== 'scribble') out.push(await crafted(engine, false));
  if (only !== 'scribble' && only !== 'crafted') out.push(await crafted(engine, true));
  if (only !== 'crafted') out.push(await scribbled(engine));
  return out;
}

run().then(
  (r) => (page.__bench = r),
  (e: unknown) => (page.__bench = { error: String((e as Error)?.stack ?? e) }),
);
