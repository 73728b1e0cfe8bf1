// The viewer workload: N shapes made as the drawing tools make them, one per 100 x 100 cell
// of a 16:10 grid: 40% rectangles, 25% ellipses, 15% polygons (half diamonds, half
// triangles), 10% straight lines, 10% short texts at font size 20; half of all hand-drawn
// at level 1. Deterministic for each N.
import { IText, Path, type FabricObject } from 'fabric';
import { CanvasEngine, defaultStyle, fontStacks, jitterPoints, multiPointPath, type ElementKind, type ToolId } from '../../editor/engine/index';

const CELL = 100;
const PALETTE = ['#1e1e1e', '#e03131', '#2f9e44', '#1971c2', '#f08c00', '#6741d9'];
const WIDTHS = [1, 2, 4];
const WORDS = ['idea', 'todo', 'api', 'db', 'user', 'queue', 'cache', 'note', 'why?', 'v2', 'draft', 'ok'];

type Kind = 'rect' | 'ellipse' | 'diamond' | 'triangle' | 'line' | 'text';
interface Shape { kind: Kind; x: number; y: number; w: number; h: number; stroke: string; strokeWidth: number; sloppy: boolean; text?: string }
export interface Bounds { minX: number; minY: number; maxX: number; maxY: number }

function random(seed: number) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function shapes(n: number): { list: Shape[]; bounds: Bounds } {
  const rnd = random(0x9e3779b9 + n);
  const int = (lo: number, hi: number) => lo + Math.floor(rnd() * (hi - lo + 1));
  const pick = <T>(xs: T[]) => xs[Math.floor(rnd() * xs.length)];
  const kinds: Kind[] = [];
  const share: [Kind, number][] = [['ellipse', 0.25], ['diamond', 0.075], ['triangle', 0.075], ['line', 0.1], ['text', 0.1]];
  for (const [k, p] of share) for (let i = 0; i < Math.round(n * p); i++) kinds.push(k);
  while (kinds.length < n) kinds.push('rect');
  kinds.length = n;
  for (let i = n - 1; i > 0; i--) {
    const j = Math.floor(rnd() * (i + 1));
    [kinds[i], kinds[j]] = [kinds[j], kinds[i]];
  }
  const cols = Math.max(1, Math.ceil(Math.sqrt(n * 1.6)));
  const list: Shape[] = [];
  const b: Bounds = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  for (let i = 0; i < n; i++) {
    const cx = (i % cols) * CELL;
    const cy = Math.floor(i / cols) * CELL;
    const w = int(30, 80);
    const h = int(30, 80);
    const s: Shape = { kind: kinds[i], x: cx + int(5, CELL - 5 - w), y: cy + int(5, CELL - 5 - h), w, h, stroke: pick(PALETTE), strokeWidth: pick(WIDTHS), sloppy: i % 2 === 1 };
    if (s.kind === 'text') {
      s.text = `${pick(WORDS)} ${i}`;
      s.x = cx + 5;
      s.h = 25;
      s.w = Math.min(CELL - 10, s.text.length * 11);
    }
    list.push(s);
    b.minX = Math.min(b.minX, s.x);
    b.minY = Math.min(b.minY, s.y);
    b.maxX = Math.max(b.maxX, s.x + s.w);
    b.maxY = Math.max(b.maxY, s.y + s.h);
  }
  return { list, bounds: b };
}

function useStyle(engine: CanvasEngine, s: Shape) {
  engine.style = {
    ...defaultStyle, stroke: s.stroke, strokeWidth: s.strokeWidth, fill: 'none', fillHatch: 'none', cornerRadius: 0,
    lineStyle: 'solid', opacity: 1, sloppiness: s.sloppy ? 1 : 0, font: 'hand', fontSize: 20,
  };
}

function boxShape(engine: CanvasEngine, s: Shape, tool: ToolId, kind: ElementKind): FabricObject {
  engine.tool = tool;
  const el = engine.makeShape(s.x, s.y, s.w, s.h, false);
  if (!el) throw new Error(`no shape for ${tool}`);
  engine.placeAtBox(el, s.x, s.y);
  el.set({ selectable: true, evented: true, opacity: 1 });
  engine.tag(el, kind);
  return el;
}

function element(engine: CanvasEngine, s: Shape): FabricObject {
  useStyle(engine, s);
  switch (s.kind) {
    case 'rect': return boxShape(engine, s, 'rect', 'rect');
    case 'ellipse': return boxShape(engine, s, 'circle', 'circle');
    case 'diamond': return boxShape(engine, s, 'diamond', 'diamond');
    case 'triangle': return boxShape(engine, s, 'triangle', 'triangle');
    case 'line': {
      let pts = [{ x: s.x, y: s.y, hard: false }, { x: s.x + s.w, y: s.y + s.h, hard: false }];
      if (s.sloppy) {
        const moved = jitterPoints(pts.map((p) => [p.x, p.y] as [number, number]), 1, engine.nextSeed());
        pts = moved.map(([x, y]) => ({ x, y, hard: false }));
      }
      const el = new Path(multiPointPath(pts, 0), { stroke: s.stroke, strokeWidth: s.strokeWidth, fill: '', strokeDashArray: engine.dash(), strokeLineCap: 'round', strokeLineJoin: 'round', opacity: 1 });
      engine.tag(el, 'line');
      return el;
    }
    default: {
      const el = new IText(s.text ?? '', { left: s.x, top: s.y, originX: 'center', originY: 'center', fontFamily: fontStacks.hand, fontSize: 20, fill: s.stroke, opacity: 1 });
      engine.tag(el, 'text');
      engine.placeAtBox(el, s.x, s.y);
      return el;
    }
  }
}

/** The stored scene text of the workload, written by the engine's own writer; the engine is left empty. */
export async function sceneText(engine: CanvasEngine, n: number): Promise<{ text: string; bounds: Bounds }> {
  const { list, bounds } = shapes(n);
  const tool = engine.tool;
  const style = engine.style;
  engine.seedCounter = 1;
  const els = list.map((s) => element(engine, s));
  engine.tool = tool;
  engine.style = style;
  await engine.loadSceneJSON(null);
  const canvas = engine.canvas;
  canvas.renderOnAddRemove = false;
  for (let i = 0; i < els.length; i += 4096) canvas.add(...els.slice(i, i + 4096));
  const text = engine.serialize();
  canvas.renderOnAddRemove = true;
  await engine.loadSceneJSON(null);
  return { text, bounds };
}

/** The view that shows the whole workload, scaled to 90% of the drawing area and centred. */
export function fittedView(b: Bounds, width: number, height: number): [number, number, number, number, number, number] {
  const bw = Math.max(1, b.maxX - b.minX);
  const bh = Math.max(1, b.maxY - b.minY);
  const z = Math.min(1, Math.min(width / bw, height / bh) * 0.9);
  return [z, 0, 0, z, width / 2 - ((b.minX + b.maxX) / 2) * z, height / 2 - ((b.minY + b.maxY) / 2) * z];
}
