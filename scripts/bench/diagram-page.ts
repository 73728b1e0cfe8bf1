// Connector bench, run in Chromium by scripts/bench-diagram.mjs: 1,000 shapes, 1,000 bound arrows,
// and the time of one connector update while one shape is dragged.
import { Rect } from 'fabric';
import { CanvasEngine } from '../../editor/engine/index';
import { buildArrow } from '../../editor/engine/tools/arrows';

const SHAPES = 1000;
const STEPS = 60;

function median(xs: number[]) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function run() {
  const host = document.getElementById('host') as HTMLElement;
  const bg = document.getElementById('bg') as HTMLCanvasElement;
  const engine = new CanvasEngine(host, bg);
  const canvas = engine.canvas;
  canvas.renderOnAddRemove = false;
  const shapes: Rect[] = [];
  for (let i = 0; i < SHAPES; i++) {
    const r = new Rect({ left: (i % 40) * 60, top: Math.floor(i / 40) * 60, width: 30, height: 30, fill: '#333' });
    engine.tag(r, 'rect');
    shapes.push(r);
    canvas.add(r);
  }
  for (let i = 0; i < SHAPES; i++) {
    const a = shapes[i];
    const b = shapes[(i + 1) % SHAPES];
    const p = engine.connAnchorOf(a, 'right');
    const q = engine.connAnchorOf(b, 'left');
    const arrow = buildArrow({ x1: p.x, y1: p.y, x2: q.x, y2: q.y, stroke: '#fff', strokeWidth: 3 });
    engine.tag(arrow, 'arrow');
    arrow.qpStartBind = { id: a.qpId as string, point: 'right' };
    arrow.qpEndBind = { id: b.qpId as string, point: 'left' };
    canvas.add(arrow);
  }
  engine.updateConnectors();
  const idle: number[] = [];
  const drag: number[] = [];
  for (let s = 0; s < STEPS; s++) {
    let t = performance.now();
    engine.updateConnectors();
    idle.push(performance.now() - t);
    const moved = shapes[s % 40];
    moved.set({ left: moved.left + 1, top: moved.top + 1 });
    moved.setCoords();
    t = performance.now();
    engine.updateConnectors();
    drag.push(performance.now() - t);
  }
  return {
    elements: canvas.getObjects().length,
    dragPassMedianMs: median(drag),
    dragPassMaxMs: Math.max(...drag),
    idlePassMedianMs: median(idle),
  };
}

(window as unknown as { __bench: Promise<unknown> }).__bench = run();
