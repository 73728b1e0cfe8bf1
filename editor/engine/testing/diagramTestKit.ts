// Fixtures for the browser tests of arrows, snapping and the selection commands.
import { ActiveSelection, Line, Rect, util, type FabricObject, type Group } from 'fabric';
import { afterEach, beforeEach } from 'vitest';
import { buildArrow } from '../tools/arrows';
import type { CanvasEngine } from '../index';
import type { ElementKind, SloppinessLevel, ToolId } from '../core/types';
import { mountEngine } from './mountEngine';
import { dispatchPointer } from './pointer';

export interface Rig {
  engine: CanvasEngine;
  host: HTMLElement;
  done(): void;
}

export function makeRig(width = 900, height = 600): Rig {
  const m = mountEngine(width, height);
  return { engine: m.engine, host: m.host, done: m.unmount };
}

/** Mounts a fresh rig before each test of the file and disposes it after; `onMount` receives it. */
export function rigForEachTest(onMount: (rig: Rig) => void, width?: number, height?: number) {
  let rig: Rig | null = null;
  beforeEach(() => {
    rig = makeRig(width, height);
    onMount(rig);
  });
  afterEach(() => rig?.done());
}

/** A tagged rectangle whose bounding box is exactly (left, top, w, h). */
export function addRect(engine: CanvasEngine, left: number, top: number, w: number, h: number, fill = '#445566') {
  const r = new Rect({ left, top, width: w, height: h, originX: 'left', originY: 'top', strokeWidth: 0, fill });
  engine.tag(r, 'rect');
  engine.canvas.add(r);
  r.setCoords();
  return r;
}

/**
 * Two 100-unit squares 200 apart, at (x, y) and (x + 300, y), and an arrow from the first's
 * right anchor to the second's left one, bound to both.
 */
export function addBoundPair(engine: CanvasEngine, x = 0, y = 0) {
  const a = addRect(engine, x, y, 100, 100);
  const b = addRect(engine, x + 300, y, 100, 100);
  const arrow = buildArrow({ x1: x + 100, y1: y + 50, x2: x + 300, y2: y + 50, stroke: '#fff', strokeWidth: 3 });
  engine.tag(arrow, 'arrow');
  arrow.qpStartBind = { id: a.qpId!, point: 'right' };
  arrow.qpEndBind = { id: b.qpId!, point: 'left' };
  engine.canvas.add(arrow);
  return { a, b, arrow };
}

type Kind = 'down' | 'move' | 'up';

/** A mouse event at drawing-area pixel (x, y), as the canvas receives it from the page. */
export function mouse(engine: CanvasEngine, kind: Kind, x: number, y: number, opts: PointerEventInit = {}) {
  // pointer targets are found by painted pixels, which exist only once the canvas has drawn
  if (kind === 'down') engine.canvas.renderAll();
  const el = engine.canvas.upperCanvasEl;
  const r = el.getBoundingClientRect();
  const type = kind === 'down' ? 'mousedown' : kind === 'move' ? 'mousemove' : 'mouseup';
  const init: PointerEventInit = {
    bubbles: true,
    cancelable: true,
    clientX: r.left + x,
    clientY: r.top + y,
    button: 0,
    buttons: kind === 'up' ? 0 : 1,
    ...opts,
  };
  dispatchPointer(el, type, init);
}

export function click(engine: CanvasEngine, x: number, y: number, opts: MouseEventInit = {}) {
  mouse(engine, 'down', x, y, opts);
  mouse(engine, 'up', x, y, opts);
}

/** Press at one pixel, move in a few steps, release at the other. */
export function drag(engine: CanvasEngine, from: [number, number], to: [number, number], steps = 5) {
  mouse(engine, 'down', from[0], from[1]);
  for (let i = 1; i <= steps; i++) {
    const t = i / steps;
    mouse(engine, 'move', from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t);
  }
  mouse(engine, 'up', to[0], to[1]);
}

export const arrowsOf = (engine: CanvasEngine) => engine.canvas.getObjects().filter((o) => o.qpKind === 'arrow');

/** Scene ends of an arrow's shaft and the apex of its closed end cap, as drawn. */
export function drawnArrow(arrow: FabricObject) {
  const [shaft, cap] = (arrow as Group).getObjects();
  const line = shaft as Line;
  const p = line.calcLinePoints();
  const m = line.calcTransformMatrix();
  const s = cap ? cap.height : 0;
  return {
    shaftStart: util.transformPoint({ x: p.x1, y: p.y1 } as never, m),
    shaftEnd: util.transformPoint({ x: p.x2, y: p.y2 } as never, m),
    apex: cap ? util.transformPoint({ x: 0, y: -s / 2 } as never, cap.calcTransformMatrix()) : null,
  };
}

export function storedObjects(engine: CanvasEngine) {
  return engine.toSceneJSON().objects as Record<string, unknown>[];
}

export function selectAllOf(engine: CanvasEngine, els: FabricObject[]) {
  engine.canvas.discardActiveObject();
  if (els.length === 1) engine.canvas.setActiveObject(els[0]);
  else engine.canvas.setActiveObject(new ActiveSelection(els, { canvas: engine.canvas }));
}

export const nextFrame = () => new Promise((r) => requestAnimationFrame(() => r(null)));

/** A shape as the drawing tools make one: the tool, the hand-drawn level, and where it starts. */
export type DrawnShape = [tool: ToolId, level: SloppinessLevel, x: number, y: number];

/** Adds each shape, `w` by `h`, made as its tool makes it. */
export function addDrawnShapes(engine: CanvasEngine, shapes: readonly DrawnShape[], w: number, h: number): FabricObject[] {
  return shapes.map(([tool, level, x, y]) => {
    engine.tool = tool;
    engine.style.sloppiness = level;
    const el = engine.makeShape(x, y, w, h, false) as FabricObject;
    engine.tag(el, tool as ElementKind);
    engine.canvas.add(el);
    return el;
  });
}
