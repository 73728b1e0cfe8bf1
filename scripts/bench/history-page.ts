// Undo history bench, run in Chromium by scripts/bench-history.mjs: on a 10,000-element
// scene (40% rectangles, 25% ellipses, 15% triangles and diamonds, 10% lines, 10% texts,
// half of all hand-drawn), the time of one commit, of undo and redo of a one-element edit,
// and the heap that 120 one-element edits add.
import { IText, Path, type FabricObject } from 'fabric';
import { CanvasEngine } from '../../editor/engine/index';

const N = Number(new URLSearchParams(location.search).get('n') ?? 10000);
const CELL = 100;
const RUNS = 15;

const nextFrame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const heapMB = () => {
  page.gc?.();
  const mem = (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory;
  return mem ? mem.usedJSHeapSize / 2 ** 20 : NaN;
};

const page = window as unknown as { __bench?: unknown; gc?: () => void };

/** The scene text, made with the engine's own shape makers. */
function sceneText(engine: CanvasEngine): string {
  const cols = Math.ceil(Math.sqrt((N * 16) / 10));
  const made: FabricObject[] = [];
  for (let i = 0; i < N; i++) {
    const x = (i % cols) * CELL + 10;
    const y = Math.floor(i / cols) * CELL + 10;
    const k = i % 20;
    engine.style.sloppiness = i % 2 ? 1 : 0;
    let o: FabricObject | undefined;
    let kind: 'rect' | 'circle' | 'triangle' | 'diamond' | 'line' | 'text';
    if (k < 8) kind = 'rect';
    else if (k < 13) kind = 'circle';
    else if (k < 16) kind = k % 2 ? 'triangle' : 'diamond';
    else if (k < 18) kind = 'line';
    else kind = 'text';
    if (kind === 'line') {
      o = new Path(`M ${x} ${y} L ${x + 70} ${y + 60}`, { fill: '', stroke: '#f0f0f4', strokeWidth: 3, strokeLineCap: 'round', strokeLineJoin: 'round' });
    } else if (kind === 'text') {
      o = new IText(`note ${i}`, { left: x + 40, top: y + 30, originX: 'center', originY: 'center', fontSize: 20, fill: '#f0f0f4', fontFamily: engine.fontFamily() });
    } else {
      engine.tool = kind;
      o = engine.makeShape(x, y, 80, 70, false);
    }
    if (!o) throw new Error(`no ${kind}`);
    engine.tag(o, kind);
    made.push(o);
  }
  engine.tool = 'select';
  engine.style.sloppiness = 0;
  engine.canvas.add(...made);
  return engine.serialize();
}

async function run() {
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  let text: string | null = sceneText(engine);
  const textMB = text.length / 2 ** 20;
  await engine.loadSceneJSON(null);
  const empty = heapMB();
  await engine.loadSceneJSON(text);
  // The page's copy of the stored text is not the engine's: it goes before the heap is read.
  text = null;
  await nextFrame();
  // Once the load's undo snapshot, written in idle time, is complete.
  while (engine.history[0] && !engine.history[0].complete) await nextFrame();
  const afterLoad = heapMB();
  const objects = () => engine.canvas.getObjects();

  // One commit after a one-element move, then undo and redo of it; then 120 more commits.
  const commit: number[] = [], undo: number[] = [], redo: number[] = [];
  for (let r = 0; r < RUNS; r++) {
    const o = objects()[(r * 631) % N];
    o.set('left', o.left + 5);
    o.setCoords();
    let t = performance.now();
    engine.commit();
    commit.push(performance.now() - t);
    t = performance.now();
    await engine.undo();
    undo.push(performance.now() - t);
    t = performance.now();
    await engine.redo();
    redo.push(performance.now() - t);
    await nextFrame();
  }
  // 120 one-element edits: the history then holds its full 120 snapshots.
  for (let r = 0; r < 120; r++) {
    const o = objects()[(r * 977) % N];
    o.set({ left: o.left + 3, top: o.top + 1 });
    o.setCoords();
    const t = performance.now();
    engine.commit();
    commit.push(performance.now() - t);
  }
  await nextFrame();
  const after120 = heapMB();
  if (engine.history.length !== 120) throw new Error(`history holds ${engine.history.length}`);
  page.__bench = {
    elements: engine.count(),
    textMB,
    commit: median(commit), commitMax: Math.max(...commit),
    undo: median(undo), redo: median(redo),
    heapEmpty: empty, heapAfterLoad: afterLoad, heapAfter120: after120,
  };
}

run().catch((e) => {
  page.__bench = { error: String(e && (e as Error).stack || e) };
});
