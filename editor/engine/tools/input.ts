// Pointer input and tool dispatch: pans, arrow end drags, grabs, the eraser and each tool's gesture.
import { IText, Line, Point as FabricPoint, util, type FabricObject, type TPointerEvent, type TPointerEventInfo } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { isTypingTarget } from './typing';
import { keepTypingFocus } from './typingFocus';
import { farFromCorners, paintReach } from '../library/offscreen';
import { distToSegment, insideQuad, nearBoxEdges, nearEllipse, pathEndPoints } from '../geom/outlineHit';
import type { Point } from '../core/types';

/** What the canvas hands to the dispatchers: the page event and the pointer target. */
export type CanvasPointerEvent = Pick<TPointerEventInfo<TPointerEvent>, 'e'> & { target?: FabricObject | null };

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    bindEvents(): void;
    scenePoint(e: TPointerEvent): Point;
    onDown(ev: CanvasPointerEvent): void;
    onMove(ev: CanvasPointerEvent): void;
    onUp(): void;
    onDblClick(ev: CanvasPointerEvent): void;
    findHit(p: Point): FabricObject | null;
    isOutlineOnly(element: FabricObject): boolean;
    nearOutline(element: FabricObject, p: Point): boolean;
    outlineSegments(element: FabricObject): [Point, Point][] | null;
    scenePolyPoints(element: FabricObject): Point[] | null;
    distToSegment(p: Point, a: Point, b: Point): number;
    beginGrab(element: FabricObject, p: Point): void;
    endGrab(): void;
    eraseObj(element: FabricObject): void;
    /** Cursor and rubber band that the current tool and mode give (after a pan). */
    restoreToolCursor(): void;
    /** A gesture or a text's editing is under way: what it changes is not yet committed. */
    gestureUnderWay(): boolean;
  }
}

const E = CanvasEngine.prototype;

const BOX_TOOLS = new Set(['rect', 'circle', 'triangle', 'diamond', 'frame']);
const CLOSED_KINDS = new Set(['rect', 'triangle', 'diamond', 'polygon', 'ngon']);

function isEditingText(engine: CanvasEngine): boolean {
  const a = engine.canvas.getActiveObject();
  return a instanceof IText && a.isEditing;
}

function pointerInfo(e: TPointerEvent) {
  const pe = e as Partial<PointerEvent>;
  return {
    button: (e as MouseEvent).button ?? 0,
    pointerType: pe.pointerType ?? ('touches' in e ? 'touch' : 'mouse'),
    isPrimary: pe.isPrimary ?? true,
  };
}

function clientPos(e: TPointerEvent): Point {
  if ('touches' in e) {
    const t = e.touches[0] ?? e.changedTouches[0];
    return { x: t?.clientX ?? 0, y: t?.clientY ?? 0 };
  }
  return { x: e.clientX, y: e.clientY };
}

function startPan(engine: CanvasEngine, e: TPointerEvent) {
  engine.isPanning = true;
  engine.lastPan = clientPos(e);
  engine.canvas.selection = false;
  engine.canvas.defaultCursor = 'grabbing';
  engine.canvas.setCursor('grabbing');
}

E.restoreToolCursor = function (this: CanvasEngine) {
  const c = this.canvas;
  c.selection = !this.viewOnly && this.tool === 'select';
  c.defaultCursor = this.viewOnly ? 'grab' : this.tool === 'select' ? 'default' : this.tool === 'text' ? 'text' : 'crosshair';
  c.setCursor(c.defaultCursor);
};

E.gestureUnderWay = function (this: CanvasEngine) {
  const transform = (this.canvas as unknown as { _currentTransform?: unknown })._currentTransform;
  return (
    this.drawing || !!this.temp || !!this.grabbed || !!this.endpointDrag || this.erasing || !!this.pinch ||
    this.linePts.length > 0 || this.polyPts.length > 0 || !!transform || isEditingText(this)
  );
};

E.bindEvents = function (this: CanvasEngine) {
  const c = this.canvas;

  // Under the drawing tools a press belongs to the engine (grab, draw, erase); the canvas's own
  // move/scale handles and Shift multi-selection would otherwise act on the same press.
  const inner = c as unknown as {
    _setupCurrentTransform: (...args: unknown[]) => void;
    handleMultiSelection: (...args: unknown[]) => boolean;
  };
  const ownInteraction = () => this.tool === 'select' && !this.viewOnly && !this.spaceDown && !this.isPanning;
  if (typeof inner._setupCurrentTransform === 'function') {
    const setupTransform = inner._setupCurrentTransform.bind(c);
    inner._setupCurrentTransform = (...args) => {
      if (ownInteraction()) setupTransform(...args);
    };
  }
  if (typeof inner.handleMultiSelection === 'function') {
    const multiSelect = inner.handleMultiSelection.bind(c);
    inner.handleMultiSelection = (...args) => (ownInteraction() ? multiSelect(...args) : false);
  }

  // Runs before the canvas decides on selection: a pan must not start the rubber band, and the
  // press dispatch needs to know whether something was selected before the canvas dropped it.
  c.on('mouse:down:before', (o) => {
    this.activeBeforePress = !!c.getActiveObject();
    const button = (o.e as MouseEvent).button ?? 0;
    if (this.spaceDown || this.viewOnly || button === 1) c.selection = false;
  });

  // What the tools draw as the pointer goes is tracked element by element, so that a large
  // scene is not drawn again in full for every move of a shape or a stroke being drawn (the
  // scene layer tracks the canvas's whole press and release, these handlers within them).
  c.on('mouse:down', (o) => this.onDown(o));
  c.on('mouse:move', (o) => this.trackedChange(() => this.onMove(o)));
  c.on('mouse:up', () => this.onUp());
  c.on('mouse:wheel', (o) => this.onWheel(o.e as WheelEvent));
  // The wheel only zooms, and while a handle or a drag moves an element the canvas takes that
  // element as the target: the canvas's search for the element under the pointer, which tests
  // every element, is left out for both, as when target finding is off.
  const events = c as unknown as { _cacheTransformEventData(e: Event): void; _currentTransform: unknown };
  const cacheEventData = events._cacheTransformEventData.bind(c);
  events._cacheTransformEventData = (e: Event) => {
    if (e.type !== 'wheel' && !events._currentTransform) return cacheEventData(e);
    const skip = c.skipTargetFind;
    c.skipTargetFind = true;
    try {
      cacheEventData(e);
    } finally {
      c.skipTargetFind = skip;
    }
  };
  c.on('mouse:dblclick', (o) => this.onDblClick(o));
  c.on('object:modified', (o) => {
    this.clearSnapGuides();
    this.forgetSnapBoxes();
    if (o.target) this.bakeArrowTransform(o.target);
    this.updateConnectors();
    this.commit();
  });
  c.on('selection:created', () => this.emit());
  c.on('selection:updated', () => this.emit());
  c.on('selection:cleared', () => {
    this.clearSnapGuides();
    this.emit();
  });
  c.on('object:moving', (o) => {
    if (this.snapEnabled && o.target) this.smartSnap(o.target);
    this.updateConnectors();
    this.onGeom?.();
  });
  c.on('object:scaling', () => this.onGeom?.());
  c.on('object:rotating', () => this.onGeom?.());
  // A text grows as it is typed: the panel beside it moves with it.
  c.on('text:changed', () => this.onGeom?.());
  c.on('mouse:over', (o) => {
    if (!this.scale || !o.target) return;
    const label = this.scaleLabel(o.target);
    if (label === null) return;
    const { x, y } = clientPos(o.e);
    this.onHoverDims?.(label, x, y);
  });
  c.on('mouse:out', () => this.onHoverDims?.(null, 0, 0));
  c.on('after:render', () => {
    this.drawFrameLabels();
    this.drawArrowEndpoints();
  });
  this.watchFontLoad();

  const signal = this.listenerAbort.signal;
  keepTypingFocus(c, signal);
  window.addEventListener('keydown', (e) => {
    if (isTypingTarget(e.target)) return;
    if (e.key === ' ') this.spaceDown = true;
    else if (e.key === 'Shift') this.shiftDown = true;
    else if (e.key === 'Alt') this.altDown = true;
    else if (e.key === 'Escape') {
      if (this.isMultiPoint() && this.linePts.length >= 2) {
        this.finishLine();
        this.canvas.requestRenderAll();
      } else {
        // What it drops (a shape half drawn, a text's editing) is drawn again where it was.
        this.trackedChange(() => {
          this.cancelTransient();
          this.canvas.requestRenderAll();
        });
      }
    } else if (e.key === 'Enter') {
      if (this.isMultiPoint() && this.linePts.length >= 2 && !isEditingText(this)) {
        e.preventDefault();
        this.finishLine();
        this.canvas.requestRenderAll();
      }
    }
  }, { signal });
  // Releases clear the flags from anywhere: clearing can never leave a key stuck.
  window.addEventListener('keyup', (e) => {
    if (e.key === ' ') this.spaceDown = false;
    else if (e.key === 'Shift') this.shiftDown = false;
    else if (e.key === 'Alt') this.altDown = false;
  }, { signal });
  // A key released while another window has the focus never sends its key up.
  window.addEventListener('blur', () => {
    this.spaceDown = false;
    this.shiftDown = false;
    this.altDown = false;
  }, { signal });
};

/** Pointer events carry the true Shift and Alt state; trust them over the key flags. */
function syncModifiers(engine: CanvasEngine, e: TPointerEvent) {
  if (typeof e.shiftKey === 'boolean') engine.shiftDown = e.shiftKey;
  if (typeof e.altKey === 'boolean') engine.altDown = e.altKey;
}

E.scenePoint = function (this: CanvasEngine, e: TPointerEvent) {
  const p = this.canvas.getScenePoint(e);
  return { x: p.x, y: p.y };
};

E.onDown = function (this: CanvasEngine, ev: CanvasPointerEvent) {
  const e = ev.e;
  const info = pointerInfo(e);
  if (this.pinch) return;
  if (info.pointerType === 'touch' && !info.isPrimary) return;
  syncModifiers(this, e);
  const target = ev.target ?? null;
  if (info.button === 2) {
    if (target) {
      const { x, y } = clientPos(e);
      this.onContextMenu?.(x, y, target);
    }
    return;
  }
  if (this.spaceDown || info.button === 1 || this.viewOnly) {
    startPan(this, e);
    return;
  }
  const p = this.scenePoint(e);
  const arrow = this.selectedArrow();
  if (arrow) {
    const which = this.hitArrowEndpoint(arrow, p);
    if (which) {
      this.endpointDrag = { arrow, which };
      this.canvas.selection = false;
      return;
    }
  }
  const tool = this.tool;
  const multiClick =
    ((tool === 'line' || tool === 'spline') && this.linePts.length >= 1) ||
    (tool === 'polygon' && this.polyPts.length >= 1) ||
    (tool === 'arrow' && this.drawing && this.startPt !== null);
  if (tool !== 'select' && tool !== 'eraser' && tool !== 'text' && !multiClick) {
    const hit = this.findHit(p);
    if (hit) {
      this.beginGrab(hit, p);
      return;
    }
    if (this.canvas.getActiveObject() || this.activeBeforePress) {
      for (const o of this.canvas.getObjects()) {
        o.selectable = false;
        o.evented = false;
      }
      this.canvas.discardActiveObject();
      this.emit();
    }
  }
  switch (tool) {
    case 'select':
      break;
    case 'pencil':
      this.startPencil(p, e);
      break;
    case 'line':
    case 'spline':
      this.lineClick(p);
      break;
    case 'arrow':
      this.startSegment(p);
      break;
    case 'polygon':
      if (this.style.polygonMode === 'freedraw') this.polyClick(p);
      else this.startEquilateral(p);
      break;
    case 'ngon':
      this.startEquilateral(p);
      break;
    case 'text':
      this.placeText(p);
      break;
    case 'eraser':
      this.erasing = true;
      if (target) this.eraseObj(target);
      break;
    default:
      if (BOX_TOOLS.has(tool)) {
        this.drawing = true;
        this.startPt = p;
      }
  }
};

E.onMove = function (this: CanvasEngine, ev: CanvasPointerEvent) {
  const e = ev.e;
  if (this.isPanning && this.lastPan) {
    const now = clientPos(e);
    const vpt = this.canvas.viewportTransform;
    vpt[4] += now.x - this.lastPan.x;
    vpt[5] += now.y - this.lastPan.y;
    this.canvas.setViewportTransform(vpt);
    this.lastPan = now;
    this.requestGrid();
    this.onGeom?.();
    return;
  }
  syncModifiers(this, e);
  const p = this.scenePoint(e);
  this.onCursor?.(p.x, p.y);
  const tool = this.tool;
  if (this.endpointDrag) {
    this.dragEndpoint(p);
    return;
  }
  if (this.grabbed && this.grabLast) {
    const dx = p.x - this.grabLast.x;
    const dy = p.y - this.grabLast.y;
    if (dx === 0 && dy === 0) return;
    const g = this.grabbed;
    g.set({ left: g.left + dx, top: g.top + dy });
    g.setCoords();
    this.grabMoved = true;
    this.grabLast = p;
    this.updateConnectors();
    this.canvas.requestRenderAll();
    this.onGeom?.();
    return;
  }
  if (tool === 'eraser' && this.erasing) {
    if (ev.target) this.eraseObj(ev.target);
    return;
  }
  if (tool === 'pencil') {
    if (this.drawing && this.temp) this.pencilMove(p, e);
    return;
  }
  if (tool === 'line' || tool === 'spline') {
    if (this.linePts.length >= 1) this.updateLineGhost(p);
    return;
  }
  if (tool === 'arrow') {
    if (this.drawing && this.startPt) {
      const snap = this.snapToConnection(p);
      const q = snap ? snap.pt : this.shiftDown ? this.constrainAngle(this.startPt, p, 45) : p;
      this.updateSegmentGhost(this.startPt, q, snap ? snap.pt : null);
    }
    return;
  }
  if (BOX_TOOLS.has(tool)) {
    if (this.drawing && this.startPt) this.updateShape(this.startPt, p);
    return;
  }
  if (tool === 'polygon' && this.style.polygonMode === 'freedraw') {
    if (this.polyPts.length >= 1) this.updatePolyGhost(p);
    return;
  }
  if ((tool === 'polygon' || tool === 'ngon') && this.drawing && this.startPt) this.updateEquilateral(this.startPt, p);
};

E.onUp = function (this: CanvasEngine) {
  const tool = this.tool;
  if (this.isPanning) {
    this.isPanning = false;
    this.lastPan = null;
    this.restoreToolCursor();
    return;
  }
  if (this.endpointDrag) {
    this.endEndpointDrag();
    return;
  }
  if (this.grabbed) {
    this.endGrab();
    return;
  }
  if (tool === 'eraser') {
    this.erasing = false;
    return;
  }
  if (tool === 'pencil') {
    this.endPencil();
    return;
  }
  if (BOX_TOOLS.has(tool)) {
    if (this.drawing) this.commitShape();
    return;
  }
  if (((tool === 'polygon' && this.style.polygonMode !== 'freedraw') || tool === 'ngon') && this.drawing) {
    this.commitEquilateral();
  }
};

E.onDblClick = function (this: CanvasEngine, ev: CanvasPointerEvent) {
  const tool = this.tool;
  if ((tool === 'line' || tool === 'spline') && this.linePts.length >= 1) {
    this.finishLine(true);
    return;
  }
  if (tool === 'polygon' && this.style.polygonMode === 'freedraw') {
    this.closePolygon(true);
    return;
  }
  const t = ev.target;
  if (tool === 'select' && t && t.qpKind === 'text' && t instanceof IText) {
    this.canvas.setActiveObject(t);
    t.enterEditing();
    this.canvas.requestRenderAll();
  }
};

/**
 * Whether `p` lies clear of everything the element paints, by more than `tolerance`: a test of
 * its kept corners that spares a large scene the exact test of every element on every press.
 */
function surelyMissed(o: FabricObject, p: Point, tolerance: number): boolean {
  return !!o.aCoords && farFromCorners(o, p, paintReach(o, tolerance) + (o.strokeWidth || 1));
}

E.findHit = function (this: CanvasEngine, p: Point) {
  const objs = this.canvas.getObjects();
  for (let i = objs.length - 1; i >= 0; i--) {
    const o = objs[i];
    if (o === this.temp || o === this.ghost || o._isGuide) continue;
    if (surelyMissed(o, p, 3 / this.canvas.getZoom())) continue;
    if (this.isOutlineOnly(o)) {
      if (this.nearOutline(o, p)) return o;
    } else {
      o.setCoords();
      const q = o.getCoords().map((c) => ({ x: c.x, y: c.y }));
      if (insideQuad(q, p)) return o;
    }
  }
  return null;
};

E.isOutlineOnly = function (this: CanvasEngine, o: FabricObject) {
  if (o instanceof IText || o.isType('Image')) return false;
  const k = o.qpKind;
  if (k === 'line' || k === 'spline' || k === 'arrow') return true;
  const f = o.fill;
  return f === null || f === undefined || f === '' || f === 'transparent' || f === 'none';
};

E.nearOutline = function (this: CanvasEngine, o: FabricObject, p: Point) {
  const t = (o.strokeWidth || 1) / 2 + 3 / this.canvas.getZoom();
  const segs = this.outlineSegments(o);
  if (segs) return segs.some(([a, b]) => distToSegment(p, a, b) <= t);
  o.setCoords();
  const box = o.getBoundingRect();
  if (o.isType('Ellipse')) return nearEllipse(box, p, t);
  return nearBoxEdges(box, p, t);
};

E.outlineSegments = function (this: CanvasEngine, o: FabricObject) {
  if (o.qpKind === 'arrow') {
    const ends = this.arrowEndpoints(o);
    return ends ? [[ends.p1, ends.p2]] : null;
  }
  if (o instanceof Line) {
    const pts = o.calcLinePoints();
    const m = o.calcTransformMatrix();
    const a = util.transformPoint(new FabricPoint(pts.x1, pts.y1), m);
    const b = util.transformPoint(new FabricPoint(pts.x2, pts.y2), m);
    return [[{ x: a.x, y: a.y }, { x: b.x, y: b.y }]];
  }
  const q = this.scenePolyPoints(o);
  if (!q || q.length < 2) return null;
  const segs: [Point, Point][] = [];
  for (let i = 0; i + 1 < q.length; i++) segs.push([q[i], q[i + 1]]);
  if (CLOSED_KINDS.has(o.qpKind ?? '')) segs.push([q[q.length - 1], q[0]]);
  return segs;
};

E.scenePolyPoints = function (this: CanvasEngine, o: FabricObject) {
  const shaped = o as FabricObject & {
    points?: { x: number; y: number }[];
    path?: (string | number)[][];
    pathOffset?: { x: number; y: number };
  };
  let local: Point[] | null = null;
  if (Array.isArray(shaped.points)) local = shaped.points;
  else if (Array.isArray(shaped.path)) local = pathEndPoints(shaped.path);
  if (!local || local.length === 0 || !shaped.pathOffset) return null;
  const m = o.calcTransformMatrix();
  const off = shaped.pathOffset;
  return local.map((pt) => {
    const s = util.transformPoint(new FabricPoint(pt.x - off.x, pt.y - off.y), m);
    return { x: s.x, y: s.y };
  });
};

E.distToSegment = function (this: CanvasEngine, p: Point, a: Point, b: Point) {
  return distToSegment(p, a, b);
};

E.beginGrab = function (this: CanvasEngine, element: FabricObject, p: Point) {
  this.grabbed = element;
  this.grabLast = p;
  this.grabMoved = false;
  element.selectable = true;
  element.evented = true;
  this.canvas.setActiveObject(element);
  this.canvas.requestRenderAll();
  this.onGeom?.();
};

E.endGrab = function (this: CanvasEngine) {
  const g = this.grabbed;
  const moved = this.grabMoved;
  this.grabbed = null;
  this.grabLast = null;
  this.grabMoved = false;
  if (g) g.setCoords();
  this.canvas.requestRenderAll();
  if (moved) this.commit();
  else this.emit();
};

E.eraseObj = function (this: CanvasEngine, element: FabricObject) {
  if (!this.canvas.getObjects().includes(element)) return;
  this.canvas.remove(element);
  this.canvas.requestRenderAll();
  this.commit();
};
