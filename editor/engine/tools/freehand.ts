// Freehand pencil strokes: a constant-width preview, then a variable-width filled outline.
import { Circle, Path, type TComplexPathData, type TPointerEvent } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { gestureOf } from './gesture';
import { jitterPoints } from '../geom/jitter';
import type { PointPair } from '../geom/point';
import { pathFromPts, penWidthFor, ribbonPath, simplifyIdx } from '../geom/pencil';
import type { Point } from '../core/types';

/** Scene units a pencil must move before it takes the next point (not screen px). */
export const PENCIL_STEP = 2;
export const PENCIL_SIMPLIFY_TOL = 1.2;

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    startPencil(p: Point, e: TPointerEvent): void;
    /** The point rule of a pencil move. */
    pencilMove(p: Point, e: TPointerEvent): void;
    endPencil(): void;
    pathFromPts(points: PointPair[]): string;
    simplifyIdx(points: PointPair[], tolerance: number): number[];
    penWidth(speed: number, e?: TPointerEvent): number;
    ribbonPath(points: PointPair[], widths: number[]): string;
  }
}

const E = CanvasEngine.prototype;

const now = () => performance.now();

function penSample(e?: TPointerEvent) {
  if (!e) return undefined;
  const pe = e as Partial<PointerEvent>;
  return { pointerType: pe.pointerType, pressure: pe.pressure };
}

E.pathFromPts = (points: PointPair[]) => pathFromPts(points);
E.simplifyIdx = (points: PointPair[], tol: number) => simplifyIdx(points, tol);

E.penWidth = function (this: CanvasEngine, speed: number, e?: TPointerEvent) {
  return penWidthFor(speed, this.style.strokeWidth, penSample(e));
};

E.ribbonPath = function (this: CanvasEngine, points: PointPair[], widths: number[]) {
  return ribbonPath(points, widths, this.style.strokeWidth);
};

E.startPencil = function (this: CanvasEngine, p: Point, e: TPointerEvent) {
  const s = this.style;
  const widths = [this.penWidth(0, e)];
  const lastT = now();
  const preview = new Path(`M ${p.x} ${p.y} L ${p.x + 0.01} ${p.y + 0.01}`, {
    stroke: s.stroke,
    strokeWidth: s.strokeWidth,
    fill: '',
    strokeLineCap: 'round',
    strokeLineJoin: 'round',
    strokeDashArray: this.dash() ?? null,
    opacity: s.opacity,
    selectable: false,
    evented: false,
    objectCaching: false,
  });
  this.beginToolGesture({ kind: 'pencil', points: [[p.x, p.y]], widths, lastT, preview });
  this.canvas.add(preview);
  this.canvas.requestRenderAll();
};

E.pencilMove = function (this: CanvasEngine, p: Point, e: TPointerEvent) {
  const g = gestureOf(this, 'pencil');
  const last = g?.points[g.points.length - 1];
  if (!g || !last) return;
  const d = Math.hypot(p.x - last[0], p.y - last[1]);
  if (!(d > PENCIL_STEP)) return;
  const t = now();
  const v = d / Math.max(t - g.lastT, 1);
  g.lastT = t;
  g.points.push([p.x, p.y]);
  g.widths.push(this.penWidth(v, e));
  // Commands rather than text: the preview is rebuilt on every point of a long stroke.
  const cmds = g.points.map(([x, y], i) => [i === 0 ? 'M' : 'L', x, y]) as TComplexPathData;
  const preview = g.preview;
  preview._setPath(cmds, true);
  preview.set('dirty', true);
  preview.setCoords();
  this.canvas.requestRenderAll();
};

E.endPencil = function (this: CanvasEngine) {
  const s = this.style;
  const g = gestureOf(this, 'pencil');
  if (!g) return;
  this.endToolGesture();
  const { points: pts, widths } = g;
  if (pts.length < 2) {
    const [x, y] = pts[0] ?? [0, 0];
    const dot = new Circle({
      left: x,
      top: y,
      originX: 'center',
      originY: 'center',
      radius: Math.max(1, (widths[0] ?? s.strokeWidth) / 2),
      fill: s.stroke,
      opacity: s.opacity,
    });
    this.finalize(dot, 'pencil');
    return;
  }
  const keep = simplifyIdx(pts, PENCIL_SIMPLIFY_TOL);
  let kept: PointPair[] = keep.map((i) => pts[i]);
  const keptWidths = keep.map((i) => widths[i] ?? s.strokeWidth);
  if (s.sloppiness > 0) kept = jitterPoints(kept, s.sloppiness, this.nextSeed());
  const stroke = new Path(this.ribbonPath(kept, keptWidths), {
    fill: s.stroke,
    stroke: '',
    strokeLineJoin: 'round',
    opacity: s.opacity,
  });
  this.finalize(stroke, 'pencil');
};
