// Viewer bench page: the mixed workload of scripts/bench/workload.ts at several sizes, in a
// 1600 x 1000 drawing area with the whole scene in view. Per size: load (stored text to the
// first full draw), heap after load, pan frames of +-6 px, wheel-zoom frames and the time from
// the last wheel step to full detail.
import { CanvasEngine } from '../../editor/engine/index';
import { fittedView, sceneText, type Bounds } from './workload';
import { heapMB, quantile } from './measure';
import { paintElements } from '../../editor/engine/render/fastPaint';
import { sceneLayer } from '../../editor/engine/render/sceneLayer';

type Figures = {
  size: number; load: number; heapMB: number | null; panMedian: number; panP95: number;
  zoomP95: number | null; restMs: number | null; textMB: number; snapshotMs: number; drawMs: number; panJs: number;
  ownRenderMs: number; listDrawMs: number;
  longestLoadTask: number;
  /** Animation frames with nothing to do, right before the pans: the machine's own cadence, stamp to stamp and by the clock as pan frames are timed. */
  idleMedian: number; idleP95: number; idleClockMedian: number; idleClockP95: number;
  /** Frames that took longer than one and a half frame intervals (a display frame passed without a new picture), of how many. */
  late: { idle: number; pan: number; zoom: number | null; frames: number; zoomFrames: number | null };
  /** Full redraws while the wheel turned, and redraws at rest started between two notches and dropped. */
  zoomFullRedraws: number | null; zoomRestsDropped: number | null;
  /** Time to full detail after each burst of wheel steps (`restMs` is their median). */
  rests: number[] | null;
  /** How each burst's full detail was made: 'page' or 'workers'. */
  ways: string[] | null; pageWays: string[] | null;
  /** The redraw at rest that brought full detail back: how it was made and where its time went. */
  restWay: RestDone | null;
  /** The same bursts with the redraw at rest kept on the page (drawn in parts): time to full detail (median; each burst), and the last one's parts. */
  pageRestMs: number | null; pageRests: number[] | null; pageRestWay: RestDone | null;
};
type RestDone = NonNullable<ReturnType<typeof sceneLayer>>['lastRest'];
const page = window as unknown as { __bench?: Figures[] | { error: string }; gc?: () => void };

const raf = () => new Promise<number>((r) => requestAnimationFrame(r));

const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
engine.setGrid('dot', 10);
engine.setBackground('white');

// Each redraw of the drawing layer, counted as the frame callback runs it.
let redraws = 0;
let lastDrawMs = 0;
{
  const canvas = engine.canvas;
  const own = canvas.renderAll.bind(canvas);
  canvas.renderAll = () => {
    const t = performance.now();
    own();
    lastDrawMs = performance.now() - t;
    redraws++;
  };
}
// The start of the history that every load ends with (its snapshot is written later, in idle time), timed on its own.
let lastSnapshotMs = 0;
{
  const own = engine.beginHistory.bind(engine);
  engine.beginHistory = () => {
    const t = performance.now();
    own();
    lastSnapshotMs = performance.now() - t;
  };
}

async function frameAfterRedraw(since: number) {
  for (let i = 0; i < 600; i++) {
    await raf();
    if (redraws > since) return;
  }
  throw new Error('no redraw within 600 frames');
}

/** One pan step as the pan gesture makes it: the view moves, the grid repaints, the frame follows. */
const panDrawMs: number[] = [];
async function panStep(dx: number) {
  const t = performance.now();
  const since = redraws;
  const vpt = engine.canvas.viewportTransform;
  vpt[4] -= dx;
  engine.canvas.setViewportTransform(vpt);
  engine.drawGrid();
  const grid = performance.now() - t;
  await frameAfterRedraw(since);
  panDrawMs.push(grid + lastDrawMs);
  return performance.now() - t;
}

async function pan(cycles: number, warm: number) {
  for (let i = 0; i < warm; i++) await panStep(i % 20 < 10 ? 6 : -6);
  const frames: number[] = [];
  for (let c = 0; c < cycles; c++) {
    for (let i = 0; i < 10; i++) frames.push(await panStep(6));
    for (let i = 0; i < 20; i++) frames.push(await panStep(-6));
    for (let i = 0; i < 10; i++) frames.push(await panStep(6));
  }
  return frames;
}

/**
 * Animation frames while the page has nothing to do, two ways: the frames' own time stamps
 * apart, and, as the pan and zoom frames are timed, the clock from inside one frame's callback
 * to the next one's (the stamps are aligned to the frame cadence; callbacks come late under load).
 */
async function idleFrames(count: number) {
  const stamps: number[] = [];
  const clock: number[] = [];
  stamps.push(await raf());
  for (let i = 0; i < count; i++) {
    const t = performance.now();
    stamps.push(await raf());
    clock.push(performance.now() - t);
  }
  return { stamps: stamps.slice(1).map((t, i) => t - stamps[i]), clock };
}

/**
 * Bursts of wheel steps on the drawing layer at the middle of the view, as a mouse wheel gives
 * them, one step a frame, each burst zooming in and back out; after each burst, the time until
 * the view shows full detail again.
 */
async function zoom(bursts: number[]) {
  const el = engine.canvas.upperCanvasEl;
  const r = el.getBoundingClientRect();
  const frames: number[] = [];
  const rests: number[] = [];
  const ways: string[] = [];
  const layer = sceneLayer(engine.canvas)!;
  let fullRedraws = 0;
  let restsDropped = 0;
  for (const steps of bursts) {
    const fullBefore = layer.fullRedraws;
    const droppedBefore = layer.restsDropped;
    for (let i = 0; i < steps; i++) {
      const since = redraws;
      const t = performance.now();
      const deltaY = i % 20 < 10 ? -40 : 40;
      el.dispatchEvent(new WheelEvent('wheel', { deltaY, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2, bubbles: true, cancelable: true }));
      await frameAfterRedraw(since);
      frames.push(performance.now() - t);
    }
    fullRedraws += layer.fullRedraws - fullBefore;
    restsDropped += layer.restsDropped - droppedBefore;
    // Full detail: the drawing layer equals a full redraw again.
    const rest = performance.now();
    const exact = () => engine.viewIsExact();
    for (let i = 0; i < 600 && !exact(); i++) await raf();
    rests.push(performance.now() - rest);
    ways.push(layer.lastRest.way);
  }
  return { frames, rests, restMs: quantile(rests, 0.5), fullRedraws, restsDropped, rest: { ...layer.lastRest }, ways };
}

/**
 * One draw of every element at the fitted view on a surface of the view's size, read back so
 * that the browser has painted it: once with each element's own render, once with the list
 * draw the view uses; alternating, medians of five.
 */
function drawWays() {
  const canvas = engine.canvas;
  const el = canvas.getElement();
  const surface = document.createElement('canvas');
  surface.width = el.width;
  surface.height = el.height;
  const ctx = surface.getContext('2d')!;
  const objects = canvas.getObjects();
  const r = canvas.getRetinaScaling();
  const v = canvas.viewportTransform;
  const once = (draw: () => void) => {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, surface.width, surface.height);
    ctx.getImageData(0, 0, 1, 1);
    const t = performance.now();
    ctx.setTransform(r, 0, 0, r, 0, 0);
    ctx.transform(v[0], v[1], v[2], v[3], v[4], v[5]);
    draw();
    ctx.getImageData(0, 0, 1, 1);
    return performance.now() - t;
  };
  const own: number[] = [];
  const list: number[] = [];
  for (let i = 0; i < 5; i++) {
    own.push(once(() => objects.forEach((o) => o.render(ctx))));
    list.push(once(() => paintElements(ctx, objects)));
  }
  return { ownRenderMs: quantile(own, 0.5), listDrawMs: quantile(list, 0.5) };
}

async function measure(size: number): Promise<Figures> {
  const scene: { text: string | null; bounds: Bounds } = await sceneText(engine, size);
  const bounds = scene.bounds;
  const textMB = (scene.text ?? '').length / 2 ** 20;
  page.gc?.();
  const vpt = fittedView(bounds, engine.canvas.width, engine.canvas.height);
  engine.canvas.setViewportTransform(vpt);
  engine.drawGrid();
  await raf();
  const since = redraws;
  // The longest the page is held during the load, first draw included.
  const loadTasks: number[] = [];
  const observer = new PerformanceObserver((list) => {
    for (const e of list.getEntries()) loadTasks.push(e.duration);
  });
  observer.observe({ type: 'longtask', buffered: false });
  const t = performance.now();
  await engine.loadSceneJSON(scene.text);
  // The page's copy of the stored text is not the engine's: it goes before the heap is read.
  scene.text = null;
  await frameAfterRedraw(since);
  const load = performance.now() - t;
  await raf();
  observer.disconnect();
  const longestLoadTask = loadTasks.length ? Math.max(...loadTasks) : 0;
  const snapshotMs = lastSnapshotMs;
  const drawMs = lastDrawMs;
  // The heap is read once the load's undo snapshot, written in idle time, is complete.
  while (engine.history[0] && !engine.history[0].complete) await raf();
  page.gc?.();
  page.gc?.();
  const heap = heapMB();
  const big = size > 20000;
  const ways = drawWays();
  const idle = await idleFrames(61);
  const frames = await pan(big ? 1 : 3, big ? 10 : 40);
  const panJs = quantile(panDrawMs.splice(0).slice(-frames.length), 0.5);
  const layer = sceneLayer(engine.canvas)!;
  const workersFrom = layer.workersFrom;
  layer.workersFrom = Infinity;
  const zp = big ? null : await zoom([60, 20, 20]);
  layer.workersFrom = workersFrom;
  const z = big ? null : await zoom([60, 20, 20]);
  engine.canvas.setViewportTransform(vpt);
  if (!hold) await engine.loadSceneJSON(null);
  const interval = quantile(idle.stamps, 0.5);
  const lateOf = (xs: number[]) => xs.filter((x) => x > 1.5 * interval).length;
  return {
    late: { idle: lateOf(idle.clock), pan: lateOf(frames), zoom: z ? lateOf(z.frames) : null, frames: frames.length, zoomFrames: z ? z.frames.length : null },
    size, load, heapMB: heap, panMedian: quantile(frames, 0.5), panP95: quantile(frames, 0.95),
    zoomP95: z ? quantile(z.frames, 0.95) : null, restMs: z ? z.restMs : null, zoomFullRedraws: z ? z.fullRedraws : null, zoomRestsDropped: z ? z.restsDropped : null, rests: z ? z.rests : null, ways: z ? z.ways : null, pageWays: zp ? zp.ways : null,
    restWay: z ? z.rest : null, pageRestMs: zp ? zp.restMs : null, pageRests: zp ? zp.rests : null, pageRestWay: zp ? zp.rest : null,
    idleMedian: quantile(idle.stamps, 0.5), idleP95: quantile(idle.stamps, 0.95),
    idleClockMedian: quantile(idle.clock, 0.5), idleClockP95: quantile(idle.clock, 0.95), textMB, snapshotMs, drawMs, panJs, longestLoadTask, ...ways,
  };
}

/** `?hold`: the last scene stays loaded and the page offers a full redraw, for profiling. */
const hold = new URLSearchParams(location.search).has('hold');
(window as unknown as { __engine: CanvasEngine }).__engine = engine;
(window as unknown as { __fullRedraw: () => number }).__fullRedraw = () => {
  const t = performance.now();
  engine.canvas.renderAll();
  return performance.now() - t;
};
/** Pan, wheel and idle frames on the held scene, for profiling and tracing them (frame times in ms). */
(window as unknown as { __panFrames: (cycles: number) => Promise<number[]> }).__panFrames = (cycles) => pan(cycles, 0);
(window as unknown as { __idleFrames: (n: number) => Promise<number[]> }).__idleFrames = async (n) => (await idleFrames(n)).clock;
(window as unknown as { __zoomFrames: (steps: number) => Promise<number[]> }).__zoomFrames = async (steps) => (await zoom([steps])).frames;

async function run() {
  await raf();
  const sizes = (new URLSearchParams(location.search).get('sizes') ?? '1000,5000,10000,50000,100000').split(',').map(Number);
  const results: Figures[] = [];
  for (const size of sizes) {
    results.push(await measure(size));
    console.log(`bench: ${size} done`);
  }
  page.__bench = results;
}

void run().catch((e: unknown) => {
  console.error(e);
  page.__bench = { error: String(e instanceof Error ? e.stack : e) };
});
