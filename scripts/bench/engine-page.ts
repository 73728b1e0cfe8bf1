// Engine bench page: scene load and write, one history commit, pan frames and heap, at three scene sizes.
import { Circle, Ellipse, Group, IText, Path, Rect, type FabricObject } from 'fabric';
import { CanvasEngine } from '../../editor/engine/index';
import { heapMB, quantile } from './measure';

type Figures = { size: number; load: number; write: number; commit: number; panMedian: number; panP95: number; heapMB: number | null; textMB: number };

declare global {
  interface Window {
    __bench?: Figures[];
    gc?: () => void;
  }
}

const SPACING = 60;
const PER_ROW = 100;

/** N mixed elements on a grid: rectangles, ellipses, paths, texts and small groups. */
function makeElements(n: number): FabricObject[] {
  const out: FabricObject[] = [];
  for (let i = 0; i < n; i++) {
    const x = (i % PER_ROW) * SPACING;
    const y = Math.floor(i / PER_ROW) * SPACING;
    const common = { left: x, top: y, stroke: '#f0f0f4', strokeWidth: 3, strokeLineJoin: 'round' as const };
    let o: FabricObject;
    switch (i % 5) {
      case 0: o = new Rect({ ...common, originX: 'left', originY: 'top', width: 40, height: 30, rx: 8, ry: 8, fill: 'transparent' }); break;
      case 1: o = new Ellipse({ ...common, originX: 'left', originY: 'top', rx: 20, ry: 14, fill: '#3b82f6' }); break;
      case 2: o = new Path(`M ${x} ${y} C ${x + 10} ${y + 30} ${x + 30} ${y - 10} ${x + 40} ${y + 20} L ${x + 20} ${y + 35}`, { ...common, left: undefined, top: undefined, fill: '' }); break;
      case 3: o = new IText(`note ${i}`, { left: x + 20, top: y + 15, fontSize: 16, fill: '#f0f0f4', fontFamily: "'Aptos', 'Segoe UI', system-ui, sans-serif" }); break;
      default: o = new Group([
        new Rect({ left: 0, top: 0, width: 20, height: 20, fill: '#ef4444' }),
        new Circle({ left: 20, top: 10, radius: 8, fill: '#22c55e' }),
      ], { left: x, top: y, subTargetCheck: false, interactive: false });
    }
    o.qpId = `b${String(i).padStart(7, '0')}`;
    o.qpKind = (['rect', 'circle', 'line', 'text', 'group'] as const)[i % 5];
    out.push(o);
  }
  return out;
}

const nextFrame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

async function measure(engine: CanvasEngine, size: number): Promise<Figures> {
  // Scene text as the engine itself writes it.
  await engine.loadSceneJSON(null);
  engine.canvas.add(...makeElements(size));
  const text = engine.serialize();
  await engine.loadSceneJSON(null);
  window.gc?.();

  let t = performance.now();
  await engine.loadSceneJSON(text);
  const load = performance.now() - t;
  await nextFrame();
  window.gc?.();
  const heap = heapMB();

  t = performance.now();
  const data = engine.toSceneJSON();
  const write = performance.now() - t;
  if (data.objects.length !== size) throw new Error(`wrote ${data.objects.length} of ${size}`);

  const first = engine.canvas.getObjects()[0];
  first.set('left', first.left + 5);
  t = performance.now();
  engine.commit();
  const commit = performance.now() - t;

  // Pan across the whole scene at zoom 1: one synchronous render and grid paint per step.
  const rows = Math.ceil(size / PER_ROW);
  const sceneW = PER_ROW * SPACING;
  const sceneH = rows * SPACING;
  const frames: number[] = [];
  const steps = 150;
  for (let i = 0; i <= steps; i++) {
    const f = i / steps;
    const vpt = engine.canvas.viewportTransform;
    vpt[4] = -f * (sceneW - 1280);
    vpt[5] = -f * Math.max(0, sceneH - 800);
    const s = performance.now();
    engine.canvas.setViewportTransform(vpt);
    engine.drawGrid();
    engine.canvas.renderAll();
    frames.push(performance.now() - s);
    await nextFrame();
  }
  engine.resetZoom();
  return { size, load, write, commit, panMedian: quantile(frames, 0.5), panP95: quantile(frames, 0.95), heapMB: heap, textMB: text.length / 2 ** 20 };
}

async function run() {
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  // For the load profile: the engine, and the last size's scene stays loaded.
  (window as unknown as { __engine: CanvasEngine }).__engine = engine;
  const sizes = (new URLSearchParams(location.search).get('sizes') ?? '1000,5000,10000').split(',').map(Number);
  const results: Figures[] = [];
  for (const size of sizes) {
    results.push(await measure(engine, size));
    console.log(`bench: ${size} done`);
  }
  window.__bench = results;
}

void run().catch((e) => {
  console.error(e);
  throw e;
});
