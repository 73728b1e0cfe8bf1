// Lines and splines placed click by click, straight or curved, with hard corner points.
import { Circle, Group, Path, type FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { jitterPoints } from '../geom/jitter';
import { multiPointPath } from '../geom/spline';
import type { LinePoint, Point } from '../core/types';

export { tensionPath, multiPointPath } from '../geom/spline';

export const SNAP_RING_R = 7;
export const SNAP_RING_W = 2;
export const SNAP_RING_COLOR = '#22d3ee';
const MARKER_R = 3;

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    isMultiPoint(): boolean;
    effectiveTension(): number;
    lineClick(p: Point): void;
    updateLineGhost(p: Point): void;
    /** `fromDoubleClick`: the double-click's second press placed a duplicate point, which is dropped. */
    finishLine(fromDoubleClick?: boolean): void;
    snapRing(p: Point): FabricObject;
  }
}

const E = CanvasEngine.prototype;

E.isMultiPoint = function (this: CanvasEngine) {
  return this.tool === 'line' || this.tool === 'spline';
};

E.effectiveTension = function (this: CanvasEngine) {
  return this.tool === 'spline' ? this.style.splineTension : 0;
};

function nextPoint(engine: CanvasEngine, p: Point) {
  const snap = engine.snapToNode(p);
  if (snap.snapped) return { q: snap.pt, snapped: true };
  const pts = engine.linePts;
  if (engine.shiftDown && pts.length) return { q: engine.constrainAngle(pts[pts.length - 1], p, 45), snapped: false };
  return { q: p, snapped: false };
}

E.lineClick = function (this: CanvasEngine, p: Point) {
  const { q } = nextPoint(this, p);
  this.linePts.push({ x: q.x, y: q.y, hard: this.shiftDown });
  this.drawing = true;
};

E.snapRing = function (this: CanvasEngine, p: Point) {
  const z = this.canvas.getZoom();
  return new Circle({
    left: p.x,
    top: p.y,
    originX: 'center',
    originY: 'center',
    radius: SNAP_RING_R / z,
    fill: 'transparent',
    stroke: SNAP_RING_COLOR,
    strokeWidth: SNAP_RING_W / z,
    selectable: false,
    evented: false,
    objectCaching: false,
  });
};

E.updateLineGhost = function (this: CanvasEngine, p: Point) {
  if (this.ghost) this.canvas.remove(this.ghost);
  this.ghost = null;
  if (!this.linePts.length) return;
  const s = this.style;
  const { q, snapped } = nextPoint(this, p);
  const d = multiPointPath([...this.linePts, { x: q.x, y: q.y, hard: this.shiftDown }], this.effectiveTension());
  const parts: FabricObject[] = [
    new Path(d, {
      stroke: s.stroke,
      strokeWidth: s.strokeWidth,
      fill: '',
      opacity: 0.5,
      strokeDashArray: [6, 5],
      strokeLineCap: 'round',
      strokeLineJoin: 'round',
      objectCaching: false,
    }),
  ];
  for (const pt of this.linePts) {
    parts.push(
      new Circle({
        left: pt.x,
        top: pt.y,
        originX: 'center',
        originY: 'center',
        radius: MARKER_R,
        objectCaching: false,
        ...(pt.hard ? { fill: '#fff', stroke: s.stroke, strokeWidth: 1.5 } : { fill: s.stroke, strokeWidth: 0 }),
      }),
    );
  }
  if (snapped) parts.push(this.snapRing(q));
  this.ghost = new Group(parts, { selectable: false, evented: false, objectCaching: false });
  this.canvas.add(this.ghost);
  this.canvas.requestRenderAll();
};

E.finishLine = function (this: CanvasEngine, fromDoubleClick = false) {
  const placed: LinePoint[] = [...this.linePts];
  if (fromDoubleClick) placed.pop();
  if (placed.length < 2) {
    this.cancelTransient();
    this.canvas.requestRenderAll();
    return;
  }
  if (this.ghost) this.canvas.remove(this.ghost);
  this.ghost = null;
  const s = this.style;
  let pts = placed;
  if (s.sloppiness > 0) {
    const moved = jitterPoints(
      placed.map((p) => [p.x, p.y] as [number, number]),
      s.sloppiness,
      this.nextSeed(),
    );
    pts = placed.map((p, i) => ({ x: moved[i][0], y: moved[i][1], hard: p.hard }));
  }
  const d = multiPointPath(pts, this.effectiveTension());
  this.linePts = [];
  this.drawing = false;
  const el = new Path(d, {
    stroke: s.stroke,
    strokeWidth: s.strokeWidth,
    fill: '',
    strokeDashArray: this.dash(),
    strokeLineCap: 'round',
    strokeLineJoin: 'round',
  });
  this.finalize(el, this.tool === 'spline' ? 'spline' : 'line');
};
