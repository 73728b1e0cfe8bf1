// Each tool as one object: what a press, a move, a release, a double-click and Escape or Enter do
// under it. The input layer picks the object by the tool's id and hands it the events; pans, arrow
// end drags and grabs come before any tool (see input.ts).
import { IText } from 'fabric';
import type { CanvasEngine } from '../core/CanvasEngine';
import type { Point, ToolId } from '../core/types';
import { gestureOf } from './gesture';
import type { CanvasPointerEvent } from './input';

export interface Tool {
  /** A press on an element grabs it (the drawing tools), unless the press goes on with the gesture. */
  grabs: boolean;
  /** Whether the next press goes on with the gesture in progress (the next point of a line). */
  continues?(engine: CanvasEngine): boolean;
  down(engine: CanvasEngine, p: Point, ev: CanvasPointerEvent): void;
  move?(engine: CanvasEngine, p: Point, ev: CanvasPointerEvent): void;
  up?(engine: CanvasEngine): void;
  doubleClick?(engine: CanvasEngine, ev: CanvasPointerEvent): void;
  /** Escape or Enter pressed: true when the tool took the key (else Escape interrupts the gesture). */
  key?(engine: CanvasEngine, e: KeyboardEvent): boolean;
}

export function isEditingText(engine: CanvasEngine): boolean {
  const a = engine.canvas.getActiveObject();
  return a instanceof IText && a.isEditing;
}

const selectTool: Tool = {
  grabs: false,
  down() {},
  doubleClick(engine, ev) {
    const t = ev.target;
    if (t && t.qpKind === 'text' && t instanceof IText) {
      engine.canvas.setActiveObject(t);
      t.enterEditing();
      engine.canvas.requestRenderAll();
    }
  },
};

const boxTool: Tool = {
  grabs: true,
  down: (engine, p) => engine.beginToolGesture({ kind: 'box', start: p, preview: null }),
  move: (engine, p) => engine.updateShape(p),
  up: (engine) => engine.commitShape(),
};

const regularPolygonTool: Tool = {
  grabs: true,
  down: (engine, p) => engine.startEquilateral(p),
  move: (engine, p) => engine.updateEquilateral(p),
  up: (engine) => engine.commitEquilateral(),
};

const freePolygonTool: Tool = {
  grabs: true,
  continues: (engine) => !!gestureOf(engine, 'polygon')?.points.length,
  down: (engine, p) => engine.polyClick(p),
  move: (engine, p) => engine.updatePolyGhost(p),
  doubleClick: (engine) => engine.closePolygon(true),
};

const polygonMode = (engine: CanvasEngine) =>
  engine.style.polygonMode === 'freedraw' ? freePolygonTool : regularPolygonTool;

/** The polygon tool draws free polygons or equal-sided ones, as the style's polygon mode says. */
const polygonTool: Tool = {
  grabs: true,
  continues: (engine) => polygonMode(engine).continues?.(engine) ?? false,
  down: (engine, p, ev) => polygonMode(engine).down(engine, p, ev),
  move: (engine, p, ev) => polygonMode(engine).move?.(engine, p, ev),
  up: (engine) => polygonMode(engine).up?.(engine),
  doubleClick: (engine, ev) => polygonMode(engine).doubleClick?.(engine, ev),
};

const lineTool: Tool = {
  grabs: true,
  continues: (engine) => !!gestureOf(engine, 'line')?.points.length,
  down: (engine, p) => engine.lineClick(p),
  move: (engine, p) => engine.updateLineGhost(p),
  doubleClick(engine) {
    if (gestureOf(engine, 'line')?.points.length) engine.finishLine(true);
  },
  // Escape and Enter finish a line of two points or more.
  key(engine, e) {
    const line = gestureOf(engine, 'line');
    if (!line || line.points.length < 2) return false;
    if (e.key === 'Enter') {
      if (isEditingText(engine)) return false;
      e.preventDefault();
    } else if (e.key !== 'Escape') return false;
    engine.finishLine();
    engine.canvas.requestRenderAll();
    return true;
  },
};

const arrowTool: Tool = {
  grabs: true,
  continues: (engine) => !!gestureOf(engine, 'arrow'),
  down: (engine, p) => engine.startSegment(p),
  move(engine, p) {
    const arrow = gestureOf(engine, 'arrow');
    if (!arrow) return;
    const snap = engine.snapToConnection(p);
    const q = snap ? snap.pt : engine.shiftDown ? engine.constrainAngle(arrow.start, p, 45) : p;
    engine.updateSegmentGhost(q, snap ? snap.pt : null);
  },
};

const pencilTool: Tool = {
  grabs: true,
  down: (engine, p, ev) => engine.startPencil(p, ev.e),
  move: (engine, p, ev) => engine.pencilMove(p, ev.e),
  up: (engine) => engine.endPencil(),
};

const textTool: Tool = {
  grabs: false,
  down: (engine, p) => engine.placeText(p),
};

const eraserTool: Tool = {
  grabs: false,
  down(engine, _p, ev) {
    engine.beginToolGesture({ kind: 'erase' });
    if (ev.target) engine.eraseObj(ev.target);
  },
  move(engine, _p, ev) {
    if (gestureOf(engine, 'erase') && ev.target) engine.eraseObj(ev.target);
  },
  up(engine) {
    if (gestureOf(engine, 'erase')) engine.endToolGesture();
  },
};

export const tools: Record<ToolId, Tool> = {
  select: selectTool,
  pencil: pencilTool,
  line: lineTool,
  spline: lineTool,
  arrow: arrowTool,
  rect: boxTool,
  circle: boxTool,
  triangle: boxTool,
  diamond: boxTool,
  frame: boxTool,
  polygon: polygonTool,
  ngon: regularPolygonTool,
  text: textTool,
  eraser: eraserTool,
};
