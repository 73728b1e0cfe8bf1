// Box shapes (rect, circle, triangle, diamond, frame), free polygons and equal-sided polygons.
import { Circle, Ellipse, Group, Path, Polygon, Polyline, Rect, type FabricObject, type PathProps } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { gestureOf, showPreview } from './gesture';
import { equilateralPts, rectFromDrag } from '../geom/dragBox';
import { roundedPolyPath } from '../geom/roundedPoly';
import type { DragBox, Point } from '../core/types';

export { roundedPolyPath } from '../geom/roundedPoly';
export { equilateralPts } from '../geom/dragBox';

/** Scene units (not screen px) within which a click on the first vertex closes a free polygon. */
export const POLY_CLOSE_R = 12;
export const FRAME_STROKE = 'rgba(139,92,246,0.55)';
const PREVIEW_OPACITY = 0.5;

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    rectFromDrag(start: Point, current: Point): DragBox;
    makeShape(x: number, y: number, w: number, h: number, preview: boolean): FabricObject | undefined;
    roundedPolyShape(points: Point[], radius: number, options: object): Path;
    roundedPolyPath(points: Point[], radius: number): string;
    rebuildPolyCorners(element: FabricObject, radius: number): void;
    placeAtBox(element: FabricObject, x: number, y: number): void;
    /** The box gesture's preview, dragged out to `current`. */
    updateShape(current: Point): void;
    commitShape(): void;
    polyClick(p: Point): void;
    updatePolyGhost(p: Point): void;
    /** `fromDoubleClick`: the double-click's second press placed a duplicate vertex, which is dropped. */
    closePolygon(fromDoubleClick?: boolean): void;
    equilateralPts(cx: number, cy: number, radius: number, sides: number): Point[];
    startEquilateral(p: Point): void;
    updateEquilateral(current: Point): void;
    commitEquilateral(): void;
  }
}

const E = CanvasEngine.prototype;

E.rectFromDrag = function (this: CanvasEngine, s: Point, p: Point) {
  return rectFromDrag(s, p, this.shiftDown, this.altDown);
};

E.roundedPolyPath = function (this: CanvasEngine, points: Point[], radius: number) {
  return roundedPolyPath(points, radius);
};

E.roundedPolyShape = function (this: CanvasEngine, points: Point[], radius: number, options: object) {
  const el = new Path(roundedPolyPath(points, radius), options as Partial<PathProps>);
  el.set({ qpPoly: points.map((p) => ({ x: p.x, y: p.y })), qpRoundedPoly: true });
  return el;
};

E.placeAtBox = function (this: CanvasEngine, el: FabricObject, x: number, y: number) {
  el.setCoords();
  const b = el.getBoundingRect();
  el.set({ left: el.left + x - b.left, top: el.top + y - b.top });
  el.setCoords();
};

/**
 * A clean shape's box, stroke included, starts at (x, y). A hand-drawn outline wanders
 * out of its vertices' box on every side, so its vertices go on the drag box's corners
 * (or where they were clicked) instead: placing it by its own box would push it right and down.
 */
function placeShape(engine: CanvasEngine, el: FabricObject, x: number, y: number) {
  if (el.qpSloppy) engine.placeFrameAt(el, x, y);
  else engine.placeAtBox(el, x, y);
}

E.rebuildPolyCorners = function (this: CanvasEngine, el: FabricObject, radius: number) {
  if (!el.qpPoly || !(el instanceof Path)) return;
  el.setCoords();
  const before = el.getBoundingRect();
  el._setPath(roundedPolyPath(el.qpPoly, radius), true);
  el.set('dirty', true);
  this.placeAtBox(el, before.left, before.top);
};

/** Stroke, width, dash, fill and joins of the current style. */
function styleOptions(engine: CanvasEngine) {
  const s = engine.style;
  return {
    stroke: s.stroke,
    strokeWidth: s.strokeWidth,
    strokeDashArray: engine.dash(),
    fill: engine.resolveFill(),
    strokeLineJoin: 'round' as const,
  };
}

E.makeShape = function (this: CanvasEngine, x: number, y: number, w: number, h: number, preview: boolean) {
  const s = this.style;
  const base = {
    ...styleOptions(this),
    left: x,
    top: y,
    originX: 'left' as const,
    originY: 'top' as const,
    opacity: preview ? PREVIEW_OPACITY : s.opacity,
    selectable: !preview,
    evented: !preview,
    objectCaching: !preview,
  };
  const level = s.sloppiness;
  switch (this.tool) {
    case 'frame':
      return new Rect({
        ...base,
        width: w,
        height: h,
        fill: 'transparent',
        stroke: FRAME_STROKE,
        strokeWidth: 1,
        strokeDashArray: [6, 4],
        strokeUniform: true,
      });
    case 'rect':
      if (level > 0) {
        const pts = [{ x: 0, y: 0 }, { x: w, y: 0 }, { x: w, y: h }, { x: 0, y: h }];
        return this.sloppyPolyShape(pts, level, base, { type: 'rect', w, h, r: s.cornerRadius });
      }
      return new Rect({ ...base, width: w, height: h, rx: s.cornerRadius, ry: s.cornerRadius });
    case 'circle':
      if (level > 0) return this.sloppyEllipseShape(w, h, level, base);
      return new Ellipse({ ...base, rx: w / 2, ry: h / 2 });
    case 'triangle':
    case 'diamond': {
      const pts =
        this.tool === 'triangle'
          ? [{ x: w / 2, y: 0 }, { x: w, y: h }, { x: 0, y: h }]
          : [{ x: w / 2, y: 0 }, { x: w, y: h / 2 }, { x: w / 2, y: h }, { x: 0, y: h / 2 }];
      if (level > 0) return this.sloppyPolyShape(pts, level, base, { type: 'poly', pts: pts.map((p) => ({ ...p })), rounded: true });
      return this.roundedPolyShape(pts, s.cornerRadius, base);
    }
    default:
      return undefined;
  }
};

E.updateShape = function (this: CanvasEngine, current: Point) {
  const g = gestureOf(this, 'box');
  if (!g) return;
  const b = this.rectFromDrag(g.start, current);
  showPreview(this, g, null);
  if (b.w < 1 && b.h < 1) {
    this.canvas.requestRenderAll();
    return;
  }
  const el = this.makeShape(b.x, b.y, Math.max(1, b.w), Math.max(1, b.h), true);
  if (!el) return;
  showPreview(this, g, el);
  placeShape(this, el, b.x, b.y);
  this.canvas.requestRenderAll();
};

E.commitShape = function (this: CanvasEngine) {
  const g = gestureOf(this, 'box');
  if (!g) return;
  const el = g.preview;
  this.endToolGesture(el);
  if (!el) return;
  const kind = this.tool === 'frame' ? 'frame' : (this.tool as 'rect' | 'circle' | 'triangle' | 'diamond');
  el.set({
    selectable: true,
    evented: true,
    objectCaching: true,
    opacity: kind === 'frame' ? 1 : this.style.opacity,
  });
  this.tag(el, kind);
  if (kind === 'frame') this.setupNewFrame(el);
  this.canvas.requestRenderAll();
  this.commit();
};

// Free polygon.

function movingVertex(engine: CanvasEngine, p: Point, placed: Point[]) {
  const snap = engine.snapToNode(p);
  if (snap.snapped) return { q: snap.pt, snapped: true };
  if (engine.shiftDown && placed.length) return { q: engine.constrainAngle(placed[placed.length - 1], p, 45), snapped: false };
  return { q: p, snapped: false };
}

const near = (a: Point, b: Point, r: number) => Math.hypot(a.x - b.x, a.y - b.y) <= r;

E.polyClick = function (this: CanvasEngine, p: Point) {
  let g = gestureOf(this, 'polygon');
  if (!g) this.beginToolGesture((g = { kind: 'polygon', points: [], preview: null }));
  const pts = g.points;
  if (pts.length >= 3 && near(p, pts[0], POLY_CLOSE_R)) {
    this.closePolygon();
    return;
  }
  pts.push(movingVertex(this, p, pts).q);
};

E.updatePolyGhost = function (this: CanvasEngine, p: Point) {
  const g = gestureOf(this, 'polygon');
  if (!g) return;
  const pts = g.points;
  showPreview(this, g, null);
  if (!pts.length) return;
  const s = this.style;
  const closing = pts.length >= 3 && near(p, pts[0], POLY_CLOSE_R);
  const mv = closing ? { q: pts[0], snapped: false } : movingVertex(this, p, pts);
  const parts: FabricObject[] = [
    new Polyline([...pts, mv.q].map((v) => ({ x: v.x, y: v.y })), {
      stroke: s.stroke,
      strokeWidth: s.strokeWidth,
      fill: 'transparent',
      opacity: PREVIEW_OPACITY,
      strokeDashArray: [6, 5],
      objectCaching: false,
    }),
  ];
  if (closing) {
    parts.push(
      new Circle({
        left: pts[0].x,
        top: pts[0].y,
        originX: 'center',
        originY: 'center',
        radius: 5,
        fill: s.stroke,
        stroke: '#fff',
        strokeWidth: 1,
        objectCaching: false,
      }),
    );
  }
  if (mv.snapped) parts.push(this.snapRing(mv.q));
  showPreview(this, g, new Group(parts, { selectable: false, evented: false, objectCaching: false }));
  this.canvas.requestRenderAll();
};

function shiftToCorner(pts: Point[]) {
  const mx = Math.min(...pts.map((p) => p.x));
  const my = Math.min(...pts.map((p) => p.y));
  return { mx, my, shifted: pts.map((p) => ({ x: p.x - mx, y: p.y - my })) };
}

E.closePolygon = function (this: CanvasEngine, fromDoubleClick = false) {
  const pts = [...(gestureOf(this, 'polygon')?.points ?? [])];
  if (fromDoubleClick) pts.pop();
  if (pts.length < 3) {
    this.cancelTransient();
    this.canvas.requestRenderAll();
    return;
  }
  this.endToolGesture();
  const opts = styleOptions(this);
  const level = this.style.sloppiness;
  let el: FabricObject;
  if (level > 0) {
    const { mx, my, shifted } = shiftToCorner(pts);
    el = this.sloppyPolyShape(shifted, level, { ...opts, left: mx, top: my, originX: 'left', originY: 'top' }, {
      type: 'poly',
      pts: shifted.map((p) => ({ ...p })),
      rounded: false,
    });
    placeShape(this, el, mx, my);
  } else {
    el = new Polygon(pts.map((p) => ({ x: p.x, y: p.y })), opts);
  }
  this.finalize(el, 'polygon');
};

// Equal-sided polygon.

E.equilateralPts = function (this: CanvasEngine, cx: number, cy: number, radius: number, sides: number) {
  return equilateralPts(cx, cy, radius, sides);
};

E.startEquilateral = function (this: CanvasEngine, p: Point) {
  this.beginToolGesture({ kind: 'regular', centre: p, preview: null });
};

E.updateEquilateral = function (this: CanvasEngine, p: Point) {
  const g = gestureOf(this, 'regular');
  if (!g) return;
  const c = g.centre;
  const r = Math.max(2, Math.hypot(p.x - c.x, p.y - c.y));
  const preview = new Polygon(equilateralPts(c.x, c.y, r, this.style.polygonSides), {
    ...styleOptions(this),
    opacity: PREVIEW_OPACITY,
    selectable: false,
    evented: false,
    objectCaching: false,
  });
  showPreview(this, g, preview);
  this.canvas.requestRenderAll();
};

E.commitEquilateral = function (this: CanvasEngine) {
  const g = gestureOf(this, 'regular');
  if (!g) return;
  const prev = g.preview;
  this.endToolGesture(prev);
  if (!prev) return;
  let el: FabricObject = prev;
  const level = this.style.sloppiness;
  if (level > 0 && prev instanceof Polygon) {
    this.canvas.remove(prev);
    const { mx, my, shifted } = shiftToCorner(prev.points);
    el = this.sloppyPolyShape(
      shifted,
      level,
      { ...styleOptions(this), left: mx, top: my, originX: 'left', originY: 'top' },
      { type: 'poly', pts: shifted.map((p) => ({ ...p })), rounded: false },
    );
    placeShape(this, el, mx, my);
    this.canvas.add(el);
  }
  el.set({ selectable: true, evented: true, objectCaching: true, opacity: this.style.opacity });
  this.tag(el, 'polygon');
  this.canvas.requestRenderAll();
  this.commit();
};
