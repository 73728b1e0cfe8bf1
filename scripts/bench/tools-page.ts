// Tools bench, run in Chromium by scripts/bench-tools.mjs: hand-drawn shape building and a long pencil stroke.
import { CanvasEngine } from '../../editor/engine/index';

const SHAPES = 1000;
const STROKE_MOVES = 2000;

function median(xs: number[]) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function buildShapes(engine: CanvasEngine, tool: 'rect' | 'circle', level: 1 | 2) {
  engine.canvas.clear();
  engine.tool = tool;
  engine.style.sloppiness = level;
  const t0 = performance.now();
  for (let i = 0; i < SHAPES; i++) {
    const x = (i % 40) * 70;
    const y = Math.floor(i / 40) * 50;
    const el = engine.makeShape(x, y, 60, 40, false);
    if (el) {
      engine.canvas.add(el);
      engine.placeAtBox(el, x, y);
    }
  }
  const built = performance.now() - t0;
  engine.canvas.renderAll();
  return { built, rendered: performance.now() - t0 };
}

function pencilStroke(engine: CanvasEngine) {
  engine.canvas.clear();
  engine.tool = 'pencil';
  engine.style.sloppiness = 0;
  const ev = new MouseEvent('mousemove');
  const moves: number[] = [];
  engine.startPencil({ x: 0, y: 300 }, ev);
  for (let i = 1; i <= STROKE_MOVES; i++) {
    const t = performance.now();
    engine.pencilMove({ x: i * 3, y: 300 + 80 * Math.sin(i / 40) }, ev);
    moves.push(performance.now() - t);
  }
  const stroking = engine.gesture;
  const received = stroking.kind === 'pencil' ? stroking.points.length : 0;
  const t = performance.now();
  engine.endPencil();
  const finish = performance.now() - t;
  const stroke = engine.canvas.getObjects()[0] as unknown as { path: unknown[] };
  return { moveMedian: median(moves), moveMax: Math.max(...moves), finish, received, kept: (stroke.path.length - 1) / 2 };
}

function run() {
  const host = document.getElementById('host') as HTMLElement;
  const bg = document.getElementById('bg') as HTMLCanvasElement;
  const engine = new CanvasEngine(host, bg);
  engine.canvas.renderOnAddRemove = false;
  buildShapes(engine, 'rect', 1); // warm-up
  const rect1 = buildShapes(engine, 'rect', 1);
  const rect2 = buildShapes(engine, 'rect', 2);
  const ellipse2 = buildShapes(engine, 'circle', 2);
  const pencil = pencilStroke(engine);
  (window as unknown as { __bench: unknown }).__bench = { rect1, rect2, ellipse2, pencil };
}

run();
