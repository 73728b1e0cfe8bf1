// Lines and splines placed click by click, straight or curved, with hard corner points.
import { Circle, Group, Path, type FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { gestureOf, showPreview } from './gesture';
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
    effectiveTension(): number;
    lineClick(p: Point): void;
    updateLineGhost(p: Point): void;
    /** `fromDoubleClick`: the double-click's second press placed a duplicate point, which is dropped. */
    finishLine(fromDoubleClick?: boolean): void;
    snapRing(p: Point): FabricObject;
  }
}

const E = CanvasEngine.prototype;

E.effectiveTension = function (this: CanvasEngine) {
  return this.tool === 'spline' ? this.style.splineTension : 0;
};

function nextPoint(engine: CanvasEngine, p: Point, pts: LinePoint[]) {
  const snap = engine.snapToNode(p);
  if (snap.snapped) return { q: snap.pt, snapped: true };
  if (engine.shiftDown && pts.length) return { q: engine.constrainAngle(pts[pts.length - 1], p, 45), snapped: false };
  return { q: p, snapped: false };
}

E.lineClick = function (this: CanvasEngine, p: Point) {
  let g = gestureOf(this, 'line');
  if (!g) this.beginToolGesture((g = { kind: 'line', points: [], preview: null }));
  const { q } = nextPoint(this, p, g.points);
  g.points.push({ x: q.x, y: q.y, hard: this.shiftDown });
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
  const g = gestureOf(this, 'line');
  if (!g) return;
  showPreview(this, g, null);
  if (!g.points.length) return;
  const s = this.style;
  const { q, snapped } = nextPoint(this, p, g.points);
  const d = multiPointPath([...g.points, { x: q.x, y: q.y, hard: this.shiftDown }], this.effectiveTension());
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
  for (const pt of g.points) {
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
  showPreview(this, g, new Group(parts, { selectable: false, evented: false, objectCaching: false }));
  this.canvas.requestRenderAll();
};

E.finishLine = function (this: CanvasEngine, fromDoubleClick = false) {
  const placed: LinePoint[] = [...(gestureOf(this, 'line')?.points ?? [])];
  if (fromDoubleClick) placed.pop();
  if (placed.length < 2) {
    this.cancelTransient();
    this.canvas.requestRenderAll();
    return;
  }
  this.endToolGesture();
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
