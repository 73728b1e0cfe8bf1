// Pointer input and tool dispatch: pans, arrow end drags and grabs, then the current tool's
// object from the tool table (toolTable.ts) takes the event.
import { IText, Line, Point as FabricPoint, util, type FabricObject, type TPointerEvent, type TPointerEventInfo } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { isTypingTarget } from './typing';
import { keepTypingFocus } from './typingFocus';
import { farFromCorners, paintReach } from '../library/offscreen';
import { replaceMember } from '../library/patch';
import { distToSegment, insideQuad, nearBoxEdges, nearEllipse, pathEndPoints } from '../geom/outlineHit';
import type { Point } from '../core/types';
import { IDLE, gestureOf, toolGesture } from './gesture';
import { isEditingText, tools } from './toolTable';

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
    /** An interrupted grab: the element goes back where the press found it, uncommitted. */
    putBackGrab(): void;
    /** The window lost the focus: every gesture ends, a pan or a pinch too. */
    dropGesture(): void;
    eraseObj(element: FabricObject): void;
    /** Cursor and rubber band that the current tool and mode give (after a pan). */
    restoreToolCursor(): void;
    /** The rubber band alone: under the select tool, outside the read-only view. */
    restoreRubberBand(): void;
    /** A gesture or a text's editing is under way: what it changes is not yet committed. */
    gestureUnderWay(): boolean;
  }
}

const E = CanvasEngine.prototype;

const CLOSED_KINDS = new Set(['rect', 'triangle', 'diamond', 'polygon', 'ngon']);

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
  engine.gesture = { kind: 'pan', last: clientPos(e), under: toolGesture(engine.gesture) ?? IDLE };
  engine.canvas.selection = false;
  engine.canvas.defaultCursor = 'grabbing';
  engine.canvas.setCursor('grabbing');
}

E.restoreToolCursor = function (this: CanvasEngine) {
  const c = this.canvas;
  this.restoreRubberBand();
  c.defaultCursor = this.viewOnly ? 'grab' : this.tool === 'select' ? 'default' : this.tool === 'text' ? 'text' : 'crosshair';
  c.setCursor(c.defaultCursor);
};

E.restoreRubberBand = function (this: CanvasEngine) {
  this.canvas.selection = !this.viewOnly && this.tool === 'select';
};

E.gestureUnderWay = function (this: CanvasEngine) {
  const transform = (this.canvas as unknown as { _currentTransform?: unknown })._currentTransform;
  const g = this.gesture;
  // a pan alone changes only the view
  const drawing = g.kind === 'pan' ? g.under.kind !== 'idle' : g.kind !== 'idle';
  return drawing || !!transform || isEditingText(this);
};

E.dropGesture = function (this: CanvasEngine) {
  if (this.gesture.kind === 'idle') return;
  this.trackedChange(() => {
    this.interruptToolGesture();
    if (this.gesture.kind !== 'idle') {
      this.gesture = IDLE;
      this.restoreToolCursor();
    }
    this.canvas.requestRenderAll();
  });
};

E.bindEvents = function (this: CanvasEngine) {
  const c = this.canvas;

  // Under the drawing tools a press belongs to the engine (grab, draw, erase); the canvas's own
  // move/scale handles and Shift multi-selection would otherwise act on the same press.
  const inner = c as unknown as {
    _setupCurrentTransform: (...args: unknown[]) => void;
    handleMultiSelection: (...args: unknown[]) => boolean;
  };
  const ownInteraction = () => this.tool === 'select' && !this.viewOnly && !this.spaceDown && this.gesture.kind !== 'pan';
  replaceMember('canvas', inner, '_setupCurrentTransform', (setupTransform) => (...args) => {
    if (ownInteraction()) setupTransform.apply(c, args);
  });
  replaceMember('canvas', inner, 'handleMultiSelection', (multiSelect) => (...args) => (ownInteraction() ? multiSelect.apply(c, args) : false));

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
  replaceMember('canvas', events, '_cacheTransformEventData', (cacheEventData) => (e: Event) => {
    if (e.type !== 'wheel' && !events._currentTransform) return cacheEventData.call(c, e);
    const skip = c.skipTargetFind;
    c.skipTargetFind = true;
    try {
      cacheEventData.call(c, e);
    } finally {
      c.skipTargetFind = skip;
    }
  });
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
    else if (e.key === 'Escape' || e.key === 'Enter') {
      if (tools[this.tool].key?.(this, e) || e.key !== 'Escape') return;
      // What it drops (a shape half drawn, a text's editing) is drawn again where it was.
      this.trackedChange(() => {
        this.cancelTransient();
        this.canvas.requestRenderAll();
      });
    }
  }, { signal });
  // Releases clear the flags from anywhere: clearing can never leave a key stuck.
  window.addEventListener('keyup', (e) => {
    if (e.key === ' ') this.spaceDown = false;
    else if (e.key === 'Shift') this.shiftDown = false;
    else if (e.key === 'Alt') this.altDown = false;
  }, { signal });
  // A key released while another window has the focus never sends its key up.
  // Nor a release: a gesture under way would go on without the button held.
  window.addEventListener('blur', () => {
    this.spaceDown = false;
    this.shiftDown = false;
    this.altDown = false;
    this.dropGesture();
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
  if (this.gesture.kind === 'pinch') return;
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
      this.beginEndpointDrag(arrow, which);
      return;
    }
  }
  const tool = tools[this.tool];
  if (tool.grabs && !tool.continues?.(this)) {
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
  tool.down(this, p, ev);
};

E.onMove = function (this: CanvasEngine, ev: CanvasPointerEvent) {
  const e = ev.e;
  const g = this.gesture;
  if (g.kind === 'pan') {
    const now = clientPos(e);
    const vpt = this.canvas.viewportTransform;
    vpt[4] += now.x - g.last.x;
    vpt[5] += now.y - g.last.y;
    this.canvas.setViewportTransform(vpt);
    g.last = now;
    this.requestGrid();
    this.onGeom?.();
    return;
  }
  syncModifiers(this, e);
  const p = this.scenePoint(e);
  this.onCursor?.(p.x, p.y);
  if (g.kind === 'arrowEnd') {
    this.dragEndpoint(p);
    return;
  }
  if (g.kind === 'grab') {
    const dx = p.x - g.last.x;
    const dy = p.y - g.last.y;
    if (dx === 0 && dy === 0) return;
    const el = g.element;
    el.set({ left: el.left + dx, top: el.top + dy });
    el.setCoords();
    g.moved = true;
    g.last = p;
    this.updateConnectors();
    this.canvas.requestRenderAll();
    this.onGeom?.();
    return;
  }
  tools[this.tool].move?.(this, p, ev);
};

E.onUp = function (this: CanvasEngine) {
  const g = this.gesture;
  if (g.kind === 'pan') {
    this.gesture = g.under;
    this.restoreToolCursor();
    return;
  }
  if (g.kind === 'arrowEnd') {
    this.endEndpointDrag();
    return;
  }
  if (g.kind === 'grab') {
    this.endGrab();
    return;
  }
  tools[this.tool].up?.(this);
};

E.onDblClick = function (this: CanvasEngine, ev: CanvasPointerEvent) {
  tools[this.tool].doubleClick?.(this, ev);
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
  const preview = this.gesturePreview();
  for (let i = objs.length - 1; i >= 0; i--) {
    const o = objs[i];
    if (o === preview || o._isGuide) continue;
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
  this.beginToolGesture({ kind: 'grab', element, last: p, from: { x: element.left, y: element.top }, moved: false });
  element.selectable = true;
  element.evented = true;
  this.canvas.setActiveObject(element);
  this.canvas.requestRenderAll();
  this.onGeom?.();
};

E.endGrab = function (this: CanvasEngine) {
  const g = gestureOf(this, 'grab');
  if (g) {
    this.endToolGesture();
    g.element.setCoords();
  }
  this.canvas.requestRenderAll();
  if (g?.moved) this.commit();
  else this.emit();
};

E.putBackGrab = function (this: CanvasEngine) {
  const g = gestureOf(this, 'grab');
  if (!g) return;
  this.endToolGesture();
  const el = g.element;
  el.selectable = false;
  el.evented = false;
  if (!g.moved) return;
  el.set({ left: g.from.x, top: g.from.y });
  el.setCoords();
  this.updateConnectors();
  this.onGeom?.();
};

E.eraseObj = function (this: CanvasEngine, element: FabricObject) {
  if (!this.canvas.getObjects().includes(element)) return;
  this.canvas.remove(element);
  this.canvas.requestRenderAll();
  this.commit();
};
