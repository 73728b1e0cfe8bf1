// Arrows and connectors: building arrows, the arrow tool, end handles and their drag,
// the connection snap, the connector update and cap changes.
import { ActiveSelection, Circle, Group, Line, Triangle, util, type FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { gestureOf, showPreview, type ToolGesture } from './gesture';
import {
  anchorOf,
  arrowHeadSize,
  arrowLayout,
  arrowShaftInset,
  carryEnd,
  constrainAngle as constrainAngleMath,
  hitEnd,
  nearestAnchor,
  shaftMidpoint,
  type AnchorCandidate,
  type CapPart,
  type Mat,
} from '../geom/arrowGeom';
import type {
  AnchorPoint,
  ArrowCap,
  ArrowEnd,
  ArrowEndpoints,
  ArrowSpec,
  BBox,
  Binding,
  ConnectionSnap,
  Point,
  Style,
} from '../core/types';

export { arrowHeadSize, arrowShaftInset };

/** Reach of the connection snap, screen pixels. */
export const CONNECT_SNAP_R = 12;

const CONNECTABLE = new Set(['rect', 'circle', 'triangle', 'diamond', 'polygon', 'ngon']);
const BOUND_COLOUR = '#22c55e';
const FREE_COLOUR = '#8b5cf6';
// Ends closer than this count as unchanged: carrying a point through a matrix and back is not exact.
const SAME_END = 1e-7;
const AT_REST = 1e-9;

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    startSegment(p: Point): void;
    /** The arrow gesture's preview, from its first end to `end`, with a ring where `end` snapped. */
    updateSegmentGhost(end: Point, ring: Point | null): void;
    commitSegment(end: Point, endBind?: Binding | null): void;
    constrainAngle(f: Point, p: Point, step: number): Point;
    selectedArrow(): FabricObject | null;
    arrowEndpoints(arrow: FabricObject): ArrowEndpoints | null;
    drawArrowEndpoints(): void;
    hitArrowEndpoint(arrow: FabricObject, p: Point): 'start' | 'end' | null;
    bakeArrowTransform(element: FabricObject): void;
    beginEndpointDrag(arrow: FabricObject, which: ArrowEnd): void;
    dragEndpoint(p: Point): void;
    endEndpointDrag(): void;
    /** An interrupted end drag: the arrow goes back to its ends and bindings before the press. */
    putBackEndpointDrag(): void;
    isConnectable(element: FabricObject): boolean;
    connAnchorOf(element: FabricObject, point: AnchorPoint): Point;
    snapToConnection(p: Point): ConnectionSnap | null;
    findById(id: string): FabricObject | undefined;
    updateConnectors(): void;
    /** Follows the canvas's releases, so that a transform's end is told from its steps. */
    watchCanvasRelease(): void;
    updateConnectorsInner(): void;
    setArrowCap(which: 'start' | 'end', cap: ArrowCap): void;
    firstStroke(arrow: FabricObject): string | undefined;
    /** Rebuilds an arrow in place with a new colour, width or line style (ends, caps, bindings, opacity kept). */
    restyleArrow(arrow: FabricObject, partial: Partial<Style>): void;
  }
}

// ---- building ---------------------------------------------------------------

const quiet = { selectable: false, evented: false, objectCaching: false } as const;

function partObject(part: CapPart, colour: string, width: number): FabricObject {
  switch (part.kind) {
    case 'triangle':
      return new Triangle({
        ...quiet,
        left: part.cx,
        top: part.cy,
        originX: 'center',
        originY: 'center',
        width: part.size,
        height: part.size,
        angle: part.angle,
        fill: colour,
        stroke: null,
        strokeWidth: 0,
      });
    case 'dot':
      return new Circle({
        ...quiet,
        left: part.cx,
        top: part.cy,
        originX: 'center',
        originY: 'center',
        radius: part.radius,
        fill: colour,
        stroke: null,
        strokeWidth: 0,
      });
    case 'stroke':
      return new Line([part.x1, part.y1, part.x2, part.y2], {
        ...quiet,
        stroke: colour,
        strokeWidth: width,
        strokeLineCap: 'round',
      });
  }
}

/** A new, untagged arrow group with `qpArrow` set. */
export function buildArrow(spec: ArrowSpec): Group {
  const { x1, y1, x2, y2, stroke, strokeWidth: w } = spec;
  const layout = arrowLayout(x1, y1, x2, y2, w, spec.startCap, spec.endCap);
  const shaft = new Line([layout.shaft.x1, layout.shaft.y1, layout.shaft.x2, layout.shaft.y2], {
    ...quiet,
    stroke,
    strokeWidth: w,
    strokeLineCap: 'round',
    strokeDashArray: spec.dash && spec.dash.length ? [...spec.dash] : null,
  });
  const parts: FabricObject[] = [
    shaft,
    ...layout.endParts.map((p) => partObject(p, stroke, w)),
    ...layout.startParts.map((p) => partObject(p, stroke, w)),
  ];
  const group = new Group(parts, {
    opacity: spec.opacity ?? 1,
    subTargetCheck: false,
    interactive: false,
    objectCaching: false,
  });
  group.set('qpArrow', { x1, y1, x2, y2, startCap: layout.startCap, endCap: layout.endCap });
  return group;
}

function shaftOf(arrow: FabricObject): Line | null {
  if (!(arrow instanceof Group)) return null;
  const first = arrow.getObjects()[0];
  return first instanceof Line ? first : null;
}

/**
 * The element's bounding box in scene units, computed afresh from its placement: callers may have
 * moved it without refreshing its corners, and the handle coordinates are not needed here.
 */
export function sceneBox(el: FabricObject): BBox {
  const c = el.calcACoords();
  let pts: Point[] = [c.tl, c.tr, c.br, c.bl];
  if (el.group) {
    const m = el.group.calcTransformMatrix();
    pts = pts.map((p) => util.transformPoint(p as never, m));
  }
  const { left, top, width, height } = util.makeBoundingBoxFromPoints(pts as never);
  return { left, top, width, height };
}

// ---- engine operations ------------------------------------------------------

const E = CanvasEngine.prototype;

E.constrainAngle = function (this: CanvasEngine, f: Point, p: Point, step: number) {
  return constrainAngleMath(f, p, step);
};

E.selectedArrow = function (this: CanvasEngine) {
  const a = this.canvas.getActiveObject();
  return a && !(a instanceof ActiveSelection) && a.qpKind === 'arrow' ? a : null;
};

E.firstStroke = function (this: CanvasEngine, arrow: FabricObject) {
  const s = shaftOf(arrow)?.stroke;
  return typeof s === 'string' && s ? s : undefined;
};

E.arrowEndpoints = function (this: CanvasEngine, arrow: FabricObject) {
  const g = arrow.qpArrow;
  if (!g) return null;
  const shaft = shaftOf(arrow);
  if (!shaft) return { p1: { x: g.x1, y: g.y1 }, p2: { x: g.x2, y: g.y2 } };
  // The build centre follows from where the shaft sat in the scene and where it sits in the group.
  const mid = shaftMidpoint(g, shaft.strokeWidth);
  const rel = shaft.getRelativeCenterPoint();
  const c0 = { x: mid.x - rel.x, y: mid.y - rel.y };
  const m = arrow.calcTransformMatrix() as Mat;
  const p1 = { x: g.x1, y: g.y1 };
  const p2 = { x: g.x2, y: g.y2 };
  // at rest since its build: the stored ends as they are, so rebuilds never add rounding drift
  const atRest =
    m[0] === 1 && m[1] === 0 && m[2] === 0 && m[3] === 1 &&
    Math.abs(m[4] - c0.x) < AT_REST && Math.abs(m[5] - c0.y) < AT_REST;
  if (atRest) return { p1, p2 };
  return { p1: carryEnd(m, p1, c0), p2: carryEnd(m, p2, c0) };
};

interface RebuildOptions {
  startCap?: ArrowCap;
  endCap?: ArrowCap;
  stroke?: string;
  strokeWidth?: number;
  dash?: number[] | null;
  startBind?: Binding | null;
  endBind?: Binding | null;
}

/**
 * Builds a new arrow at p1-p2 with the old one's look unless overridden, and puts it in the old one's place.
 * Bindings are set only as given (undefined drops that end's binding).
 */
function rebuildArrow(engine: CanvasEngine, old: FabricObject, p1: Point, p2: Point, o: RebuildOptions): Group {
  const shaft = shaftOf(old);
  const g = old.qpArrow;
  const stroke = o.stroke ?? engine.firstStroke(old) ?? engine.style.stroke;
  const strokeWidth = o.strokeWidth ?? (shaft ? shaft.strokeWidth : engine.style.strokeWidth);
  const dash = o.dash !== undefined ? o.dash : (shaft?.strokeDashArray ?? null);
  const nu = buildArrow({
    x1: p1.x,
    y1: p1.y,
    x2: p2.x,
    y2: p2.y,
    stroke,
    strokeWidth,
    startCap: o.startCap ?? g?.startCap,
    endCap: o.endCap ?? g?.endCap,
    dash,
    opacity: old.opacity,
  });
  nu.set('qpKind', 'arrow');
  if (o.startBind) nu.set('qpStartBind', { ...o.startBind });
  if (o.endBind) nu.set('qpEndBind', { ...o.endBind });
  const sel = old.group instanceof ActiveSelection ? old.group : null;
  if (sel) sel.remove(old);
  engine.replaceObject(old, nu);
  if (sel && engine.canvas.getActiveObject() === sel) sel.add(nu);
  nu.setCoords();
  return nu;
}

function currentEnds(engine: CanvasEngine, arrow: FabricObject): ArrowEndpoints {
  return engine.arrowEndpoints(arrow) as ArrowEndpoints;
}

E.restyleArrow = function (this: CanvasEngine, arrow: FabricObject, partial: Partial<Style>) {
  if (!arrow.qpArrow) return;
  const o: RebuildOptions = { startBind: arrow.qpStartBind, endBind: arrow.qpEndBind };
  if (partial.stroke) o.stroke = partial.stroke;
  if (partial.strokeWidth !== undefined) o.strokeWidth = partial.strokeWidth;
  if (partial.lineStyle !== undefined) o.dash = this.dash() ?? null;
  if (o.stroke === undefined && o.strokeWidth === undefined && o.dash === undefined) return;
  const { p1, p2 } = currentEnds(this, arrow);
  rebuildArrow(this, arrow, p1, p2, o);
};

// ---- the arrow tool ---------------------------------------------------------

function toolTarget(engine: CanvasEngine, start: Point, p: Point): { target: Point; snap: ConnectionSnap | null } {
  const snap = engine.snapToConnection(p);
  if (snap) return { target: snap.pt, snap };
  if (engine.shiftDown) return { target: engine.constrainAngle(start, p, 45), snap };
  return { target: p, snap };
}

E.startSegment = function (this: CanvasEngine, p: Point) {
  const g = gestureOf(this, 'arrow');
  if (!g) {
    const snap = this.snapToConnection(p);
    this.beginToolGesture({
      kind: 'arrow',
      start: snap ? { ...snap.pt } : { x: p.x, y: p.y },
      startBind: snap ? { ...snap.bind } : null,
      preview: null,
    });
    return;
  }
  const { target, snap } = toolTarget(this, g.start, p);
  this.commitSegment(target, snap ? snap.bind : null);
};

function ringAt(engine: CanvasEngine, p: Point, radiusPx: number, colour: string): Circle {
  const z = engine.canvas.getZoom();
  return new Circle({
    ...quiet,
    left: p.x,
    top: p.y,
    originX: 'center',
    originY: 'center',
    radius: radiusPx / z,
    fill: 'transparent',
    stroke: colour,
    strokeWidth: 2 / z,
  });
}

E.updateSegmentGhost = function (this: CanvasEngine, b: Point, ring: Point | null) {
  const g = gestureOf(this, 'arrow');
  if (!g) return;
  const a = g.start;
  showPreview(this, g, null);
  const s = this.style;
  const arrow = buildArrow({
    x1: a.x,
    y1: a.y,
    x2: b.x,
    y2: b.y,
    stroke: s.stroke,
    strokeWidth: s.strokeWidth,
    startCap: s.arrowStartCap,
    endCap: s.arrowEndCap,
    dash: [6, 5],
    opacity: 0.5,
  });
  // a preview is no arrow: scans and scene data must not take it for one
  arrow.set('qpArrow', undefined);
  const ghost: FabricObject = ring ? new Group([arrow, ringAt(this, ring, 6, BOUND_COLOUR)], { ...quiet }) : arrow;
  ghost.set({ ...quiet, excludeFromExport: true });
  showPreview(this, g, ghost);
  this.canvas.requestRenderAll();
};

E.commitSegment = function (this: CanvasEngine, end: Point, endBind: Binding | null = null) {
  const g = gestureOf(this, 'arrow');
  if (!g) return;
  this.endToolGesture();
  const s = this.style;
  const arrow = buildArrow({
    x1: g.start.x,
    y1: g.start.y,
    x2: end.x,
    y2: end.y,
    stroke: s.stroke,
    strokeWidth: s.strokeWidth,
    startCap: s.arrowStartCap,
    endCap: s.arrowEndCap,
    dash: this.dash() ?? null,
    opacity: s.opacity,
  });
  if (g.startBind) arrow.set('qpStartBind', { ...g.startBind });
  if (endBind) arrow.set('qpEndBind', { ...endBind });
  this.finalize(arrow, 'arrow');
};

// ---- end handles and their drag ---------------------------------------------

E.drawArrowEndpoints = function (this: CanvasEngine) {
  const arrow = this.selectedArrow();
  if (!arrow) return;
  const ends = this.arrowEndpoints(arrow);
  if (!ends) return;
  const ctx = this.canvas.getContext();
  const vpt = this.canvas.viewportTransform;
  const retina = this.canvas.getRetinaScaling();
  ctx.save();
  // handles are in screen pixels; the backing store is larger by the retina ratio
  ctx.setTransform(retina, 0, 0, retina, 0, 0);
  ctx.setLineDash([]);
  ctx.globalAlpha = 1;
  const draw = (p: Point, bound: boolean) => {
    ctx.beginPath();
    ctx.arc(p.x * vpt[0] + vpt[4], p.y * vpt[3] + vpt[5], this.ENDPOINT_R, 0, Math.PI * 2);
    ctx.fillStyle = '#fff';
    ctx.fill();
    ctx.lineWidth = 2;
    ctx.strokeStyle = bound ? BOUND_COLOUR : FREE_COLOUR;
    ctx.stroke();
  };
  draw(ends.p1, !!arrow.qpStartBind);
  draw(ends.p2, !!arrow.qpEndBind);
  ctx.restore();
};

E.hitArrowEndpoint = function (this: CanvasEngine, arrow: FabricObject, p: Point) {
  const ends = this.arrowEndpoints(arrow);
  if (!ends) return null;
  return hitEnd(ends.p1, ends.p2, p, (this.ENDPOINT_R + 4) / this.canvas.getZoom());
};

interface CanvasTransform {
  target?: FabricObject;
  original?: Record<string, unknown>;
}
// what the canvas saves of its target when a move, scale or turn begins (its origin fields are the action's own)
const PLACEMENT = ['left', 'top', 'scaleX', 'scaleY', 'skewX', 'skewY', 'angle', 'flipX', 'flipY'] as const;
const transformOf = (engine: CanvasEngine) =>
  engine.canvas as unknown as { _currentTransform?: CanvasTransform | null };

/** An end drag owns the pointer: a move or scale that the canvas began on the same press is undone and stopped. */
function stopCanvasMove(engine: CanvasEngine, arrow: FabricObject) {
  const holder = transformOf(engine);
  const t = holder._currentTransform;
  if (!t || t.target !== arrow) return;
  const o = t.original;
  if (o) for (const k of PLACEMENT) if (k in o) arrow.set(k, o[k]);
  arrow.setCoords();
  holder._currentTransform = null;
}

E.beginEndpointDrag = function (this: CanvasEngine, arrow: FabricObject, which: ArrowEnd) {
  const from = { ...currentEnds(this, arrow), startBind: arrow.qpStartBind, endBind: arrow.qpEndBind };
  this.beginToolGesture({ kind: 'arrowEnd', arrow, which, from, preview: null });
  this.canvas.selection = false;
};

E.dragEndpoint = function (this: CanvasEngine, p: Point) {
  const drag = gestureOf(this, 'arrowEnd');
  if (!drag || !drag.arrow.qpArrow) return;
  stopCanvasMove(this, drag.arrow);
  const snap = this.snapToConnection(p);
  const to = snap ? snap.pt : p;
  drag.bind = snap ? { ...snap.bind } : null;
  const old = drag.arrow;
  const { p1, p2 } = currentEnds(this, old);
  const start = drag.which === 'start';
  const nu = rebuildArrow(this, old, start ? to : p1, start ? p2 : to, {
    startBind: start ? null : old.qpStartBind,
    endBind: start ? old.qpEndBind : null,
  });
  this.canvas.setActiveObject(nu);
  drag.arrow = nu;
  const ring = snap ? ringAt(this, snap.pt, 7, '#22d3ee') : null;
  if (ring) ring.excludeFromExport = true;
  showPreview(this, drag, ring);
  this.canvas.requestRenderAll();
  this.onGeom?.();
};

/**
 * A press and release on a handle without a move lets that end go of its shape, as a drop off
 * every anchor does: the arrow is made again where it is, without that end's binding. Answers
 * the arrow as it now stands.
 */
function unbindUnmoved(engine: CanvasEngine, drag: Extract<ToolGesture, { kind: 'arrowEnd' }>): FabricObject {
  const old = drag.arrow;
  const start = drag.which === 'start';
  if (!(start ? old.qpStartBind : old.qpEndBind) || !old.qpArrow || !engine.canvas.getObjects().includes(old)) return old;
  stopCanvasMove(engine, old);
  const { p1, p2 } = currentEnds(engine, old);
  drag.bind = null;
  return rebuildArrow(engine, old, p1, p2, { startBind: start ? null : old.qpStartBind, endBind: start ? old.qpEndBind : null });
}

E.endEndpointDrag = function (this: CanvasEngine) {
  const drag = gestureOf(this, 'arrowEnd');
  if (!drag) return;
  this.endToolGesture();
  this.canvas.selection = this.tool === 'select' && !this.viewOnly;
  const arrow = drag.bind === undefined ? unbindUnmoved(this, drag) : drag.arrow;
  if (this.canvas.getObjects().includes(arrow)) this.canvas.setActiveObject(arrow);
  this.canvas.requestRenderAll();
  // a free end pressed and let go without a move: nothing changed
  if (drag.bind === undefined) return;
  const key = drag.which === 'start' ? 'qpStartBind' : 'qpEndBind';
  if (drag.bind) arrow[key] = { ...drag.bind };
  else delete arrow[key];
  this.commit();
};

E.putBackEndpointDrag = function (this: CanvasEngine) {
  const drag = gestureOf(this, 'arrowEnd');
  if (!drag) return;
  this.endToolGesture();
  this.canvas.selection = this.tool === 'select' && !this.viewOnly;
  const { arrow, from } = drag;
  if (drag.bind === undefined || !this.canvas.getObjects().includes(arrow)) return;
  rebuildArrow(this, arrow, from.p1, from.p2, { startBind: from.startBind, endBind: from.endBind });
  this.canvas.requestRenderAll();
  this.onGeom?.();
};

E.bakeArrowTransform = function (this: CanvasEngine, element: FabricObject) {
  if (element.qpKind !== 'arrow' || !element.qpArrow) return;
  if (!this.canvas.getObjects().includes(element)) return;
  const { p1, p2 } = currentEnds(this, element);
  rebuildArrow(this, element, p1, p2, { startBind: element.qpStartBind, endBind: element.qpEndBind });
};

// ---- connection snap and connectors -----------------------------------------

E.isConnectable = function (this: CanvasEngine, element: FabricObject) {
  return CONNECTABLE.has(element.qpKind as string);
};

E.connAnchorOf = function (this: CanvasEngine, element: FabricObject, point: AnchorPoint) {
  return anchorOf(sceneBox(element), point);
};

E.snapToConnection = function (this: CanvasEngine, p: Point) {
  const candidates: AnchorCandidate[] = [];
  const preview = this.gesturePreview();
  for (const el of this.canvas.getObjects()) {
    if (el === preview || el._isGuide || !el.qpId || !this.isConnectable(el)) continue;
    candidates.push({ id: el.qpId, box: sceneBox(el) });
  }
  const best = nearestAnchor(candidates, p, CONNECT_SNAP_R / this.canvas.getZoom());
  return best ? { pt: best.pt, bind: { id: best.bind.id, point: best.bind.point } } : null;
};

E.findById = function (this: CanvasEngine, id: string) {
  return this.canvas.getObjects().find((o) => o.qpId === id);
};

E.updateConnectors = function (this: CanvasEngine) {
  if (this.rebuildingConnectors) return;
  this.rebuildingConnectors = true;
  try {
    this.updateConnectorsInner();
  } finally {
    this.rebuildingConnectors = false;
  }
};

// Set between the canvas's release and its end of a transform: an arrow that is being dragged
// by the canvas is rebuilt only once the drag is over, not under the pointer. Watched from the
// engine's start: the first transform's end must already be known as one.
E.watchCanvasRelease = function (this: CanvasEngine) {
  this.canvas.on('mouse:up:before', () => (this.canvasReleasing = true));
  this.canvas.on('mouse:up', () => (this.canvasReleasing = false));
  this.canvas.on('mouse:down:before', () => (this.canvasReleasing = false));
};

function draggedNow(engine: CanvasEngine): FabricObject | null {
  const t = transformOf(engine)._currentTransform;
  if (!t || !t.target || engine.canvasReleasing) return null;
  return t.target;
}

E.updateConnectorsInner = function (this: CanvasEngine) {
  const dragged = draggedNow(this);
  const all = this.canvas.getObjects().slice();
  // one lookup table per pass instead of a scan per binding; the first holder of an id wins, as in findById
  const byId = new Map<string, FabricObject>();
  for (const el of all) if (el.qpId && !byId.has(el.qpId)) byId.set(el.qpId, el);
  // A binding only the program's own shapes can take: one naming anything else (the arrow itself,
  // another arrow) is followed no more than one naming a shape that is gone.
  const shapeOf = (bind: Binding | undefined) => {
    const shape = bind ? byId.get(bind.id) : undefined;
    return shape && this.isConnectable(shape) ? shape : undefined;
  };
  const boxes = new Map<FabricObject, BBox>();
  const boxOnce = (shape: FabricObject) => {
    let b = boxes.get(shape);
    if (!b) boxes.set(shape, (b = sceneBox(shape)));
    return b;
  };
  for (const el of all) {
    if ((!el.qpStartBind && !el.qpEndBind) || !el.qpArrow) continue;
    if (dragged && (el === dragged || el.group === dragged)) continue;
    const { p1, p2 } = currentEnds(this, el);
    let n1 = p1;
    let n2 = p2;
    const s = shapeOf(el.qpStartBind);
    if (s && el.qpStartBind) n1 = anchorOf(boxOnce(s), el.qpStartBind.point);
    const e = shapeOf(el.qpEndBind);
    if (e && el.qpEndBind) n2 = anchorOf(boxOnce(e), el.qpEndBind.point);
    const same =
      Math.abs(n1.x - p1.x) <= SAME_END &&
      Math.abs(n1.y - p1.y) <= SAME_END &&
      Math.abs(n2.x - p2.x) <= SAME_END &&
      Math.abs(n2.y - p2.y) <= SAME_END;
    if (same) continue;
    rebuildArrow(this, el, n1, n2, { startBind: el.qpStartBind, endBind: el.qpEndBind });
  }
  this.canvas.requestRenderAll();
};

E.setArrowCap = function (this: CanvasEngine, which: 'start' | 'end', cap: ArrowCap) {
  const start = which === 'start';
  if (start) this.style.arrowStartCap = cap;
  else this.style.arrowEndCap = cap;
  const arrows = this.getSelection().filter((o) => o.qpKind === 'arrow' && o.qpArrow);
  if (!arrows.length) {
    this.emit();
    return;
  }
  for (const old of arrows) {
    // the ends stay where they are drawn, so bound ends stay on their anchors
    const { p1, p2 } = currentEnds(this, old);
    rebuildArrow(this, old, p1, p2, {
      startCap: start ? cap : old.qpArrow?.startCap,
      endCap: start ? old.qpArrow?.endCap : cap,
      startBind: old.qpStartBind,
      endBind: old.qpEndBind,
    });
  }
  this.canvas.requestRenderAll();
  this.commit();
};
