// Heap bench page: loads the viewer workload (scripts/bench/workload.ts) of N elements with the
// whole scene in view, draws it once and holds it, so that scripts/bench-heap.mjs can read the
// heap and take a snapshot of it.
import { CanvasEngine } from '../../editor/engine/index';
import { fittedView, sceneText, type Bounds } from './workload';
import { heapMB } from './measure';

const page = window as unknown as { __bench?: unknown; gc?: () => void; __engine?: CanvasEngine };
const raf = () => new Promise<number>((r) => requestAnimationFrame(r));

async function run() {
  const n = Number(new URLSearchParams(location.search).get('n') ?? 10000);
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  page.__engine = engine;
  engine.setGrid('dot', 10);
  engine.setBackground('white');
  await raf();
  page.gc?.();
  const empty = heapMB();
  const scene: { text: string | null; bounds: Bounds } = await sceneText(engine, n);
  engine.canvas.setViewportTransform(fittedView(scene.bounds, engine.canvas.width, engine.canvas.height));
  engine.drawGrid();
  await engine.loadSceneJSON(scene.text);
  scene.text = null;
  for (let i = 0; i < 5; i++) await raf();
  // The heap is read once the load's undo snapshot, written in idle time, is complete.
  while (engine.history[0] && !engine.history[0].complete) await raf();
  page.gc?.();
  page.gc?.();
  const afterLoad = heapMB();
  // Writing every element's record: what holding the elements compactly costs when they are read.
  const writes: number[] = [];
  for (let i = 0; i < 3; i++) {
    const t = performance.now();
    engine.serialize();
    writes.push(performance.now() - t);
  }
  page.gc?.();
  page.__bench = { n, empty, afterLoad, elements: engine.count(), serializeMs: Math.min(...writes) };
}

void run().catch((e: unknown) => {
  page.__bench = { error: String(e instanceof Error ? e.stack : e) };
});
