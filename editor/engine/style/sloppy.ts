// Hand-drawn styling: seeds, rough outlines, level changes, and dash patterns.
import { Ellipse, Path, Point as FabricPoint, Rect, util, type FabricObject, type PathProps, type TSimplePathData } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { dashPattern } from '../geom/dash';
import { handDrawnEllipseCommands, handDrawnPolygonCommands, type OutlineCommand } from '../geom/handDrawn';
import { nextSeedValue } from '../geom/seed';
import type { Point, ShapeOrigin, SloppyInfo } from '../core/types';

export { sloppinessPresets, jitterPoints } from '../geom/jitter';
export { handDrawnPolygonCommands, handDrawnEllipseCommands, type OutlineCommand } from '../geom/handDrawn';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    dash(): number[] | undefined;
    nextSeed(): number;
    sloppyPolyShape(vertices: Point[], level: number, options: object, origin?: ShapeOrigin): Path;
    /** The hand-drawn ellipse of a w × h box, with its `qpSloppy` and `qpOrigin`. */
    sloppyEllipseShape(w: number, h: number, level: number, options: object): Path;
    reSloppy(element: FabricObject, level: number): void;
    swapPathData(element: Path, data: OutlineCommand[]): void;
    /** Moves a hand-drawn outline so that (0, 0) of the frame its vertices were given in lies at (x, y). */
    placeFrameAt(element: FabricObject, x: number, y: number): void;
  }
}

const E = CanvasEngine.prototype;

E.nextSeed = function (this: CanvasEngine) {
  this.seedCounter = nextSeedValue(this.seedCounter);
  return this.seedCounter;
};

E.dash = function (this: CanvasEngine) {
  return dashPattern(this.style.lineStyle, this.style.strokeWidth);
};

/** An outline's commands as the canvas's paths take them: one of its simple command kinds each. */
export const pathData = (commands: OutlineCommand[]) => commands as unknown as TSimplePathData;

const copyPts = (pts: Point[]) => pts.map((p) => ({ x: p.x, y: p.y }));

E.sloppyPolyShape = function (this: CanvasEngine, vertices, level, options, origin) {
  const seed = this.nextSeed();
  const el = new Path(pathData(handDrawnPolygonCommands(vertices, level, seed)), options as Partial<PathProps>);
  el.set('qpSloppy', { level, kind: 'poly', pts: copyPts(vertices), seed });
  if (origin) el.set('qpOrigin', origin);
  return el;
};

E.sloppyEllipseShape = function (this: CanvasEngine, w, h, level, options) {
  const seed = this.nextSeed();
  const el = new Path(pathData(handDrawnEllipseCommands(w, h, level, seed)), options as Partial<PathProps>);
  el.set({ qpSloppy: { level, kind: 'ellipse', w, h, seed }, qpOrigin: { type: 'ellipse', w, h } });
  return el;
};

/**
 * The element's own drawing frame origin, in its local (centre-based) coordinates:
 * (0, 0) of path data, or the top-left of a rectangle's or ellipse's geometry.
 */
function frameOriginLocal(el: FabricObject): Point {
  if (el instanceof Rect) return { x: -el.width / 2, y: -el.height / 2 };
  if (el instanceof Ellipse) return { x: -el.rx, y: -el.ry };
  const off = (el as FabricObject & { pathOffset?: Point }).pathOffset;
  return off ? { x: -off.x, y: -off.y } : { x: -el.width / 2, y: -el.height / 2 };
}

/** Puts an unscaled element so that its frame origin lands on the anchor, keeping its turn and flips. */
function placeByAnchor(el: FabricObject, anchor: Point) {
  const l = frameOriginLocal(el);
  const m = util.composeMatrix({ angle: el.angle, flipX: el.flipX, flipY: el.flipY });
  const off = util.transformPoint(new FabricPoint(l.x, l.y), m);
  el.setPositionByOrigin(new FabricPoint(anchor.x - off.x, anchor.y - off.y), 'center', 'center');
  el.setCoords();
}

E.placeFrameAt = function (this: CanvasEngine, el: FabricObject, x: number, y: number) {
  placeByAnchor(el, { x, y });
};

/**
 * A level change draws a new outline with a box of its own; the box's centre stays
 * where it was, so the shape neither jumps nor drifts, whatever its turn or flips.
 */
function placeByCentre(el: FabricObject, centre: FabricPoint) {
  el.setPositionByOrigin(centre, 'center', 'center');
  el.setCoords();
}

E.swapPathData = function (this: CanvasEngine, element: Path, data: OutlineCommand[]) {
  const centre = element.getCenterPoint();
  element._setPath(pathData(data), false);
  element.set({ scaleX: 1, scaleY: 1, dirty: true });
  placeByCentre(element, centre);
};

const scalePts = (pts: Point[], sx: number, sy: number) => pts.map((p) => ({ x: p.x * sx, y: p.y * sy }));

/** The records with the element's current scale folded into their sizes. */
function foldScale(info: SloppyInfo, origin: ShapeOrigin | undefined, sx: number, sy: number) {
  const sloppy: SloppyInfo =
    info.kind === 'poly'
      ? { level: info.level, kind: 'poly', pts: scalePts(info.pts, sx, sy), seed: info.seed }
      : { level: info.level, kind: 'ellipse', w: info.w * sx, h: info.h * sy, seed: info.seed };
  let o: ShapeOrigin | undefined;
  if (origin?.type === 'rect') o = { type: 'rect', w: origin.w * sx, h: origin.h * sy, r: origin.r };
  else if (origin?.type === 'ellipse') o = { type: 'ellipse', w: origin.w * sx, h: origin.h * sy };
  else if (origin?.type === 'poly') o = { type: 'poly', pts: scalePts(origin.pts, sx, sy), rounded: origin.rounded };
  return { sloppy, origin: o };
}

function sloppyData(info: SloppyInfo, level: number): OutlineCommand[] {
  return info.kind === 'poly'
    ? handDrawnPolygonCommands(info.pts, level, info.seed)
    : handDrawnEllipseCommands(info.w, info.h, level, info.seed);
}

function keepPose(from: FabricObject, to: FabricObject) {
  to.set({ angle: from.angle, flipX: from.flipX, flipY: from.flipY, scaleX: 1, scaleY: 1 });
}

E.reSloppy = function (this: CanvasEngine, el: FabricObject, level: number) {
  const info = el.qpSloppy;
  const sx = Math.abs(el.scaleX || 1);
  const sy = Math.abs(el.scaleY || 1);

  if (info && el instanceof Path) {
    const folded = foldScale(info, el.qpOrigin, sx, sy);
    if (level > 0) {
      const sloppy = { ...folded.sloppy, level } as SloppyInfo;
      this.swapPathData(el, sloppyData(sloppy, level));
      el.set('qpSloppy', sloppy);
      if (folded.origin) el.set('qpOrigin', folded.origin);
      return;
    }
    const centre = el.getCenterPoint();
    const common = this.cloneCommon(el);
    const s = folded.sloppy;
    const o = folded.origin;
    let clean: FabricObject;
    if (o?.type === 'rect') {
      clean = new Rect({ ...common, width: o.w, height: o.h, rx: o.r, ry: o.r });
    } else if (o?.type === 'ellipse' || s.kind === 'ellipse') {
      const w = o?.type === 'ellipse' ? o.w : s.kind === 'ellipse' ? s.w : 0;
      const h = o?.type === 'ellipse' ? o.h : s.kind === 'ellipse' ? s.h : 0;
      clean = new Ellipse({ ...common, rx: w / 2, ry: h / 2 });
    } else {
      const pts = o?.type === 'poly' ? o.pts : s.kind === 'poly' ? s.pts : [];
      clean = this.roundedPolyShape(pts, 0, common);
    }
    keepPose(el, clean);
    placeByCentre(clean, centre);
    clean.set('qpKind', el.qpKind);
    this.replaceObject(el, clean);
    return;
  }

  if (level <= 0 || el.qpKind === 'frame') return;
  let sloppy: SloppyInfo | null = null;
  let origin: ShapeOrigin | null = null;
  if (el instanceof Rect) {
    const w = el.width * sx;
    const h = el.height * sy;
    sloppy = { level, kind: 'poly', pts: [{ x: 0, y: 0 }, { x: w, y: 0 }, { x: w, y: h }, { x: 0, y: h }], seed: 0 };
    origin = { type: 'rect', w, h, r: el.rx || 0 };
  } else if (el instanceof Ellipse) {
    const w = 2 * el.rx * sx;
    const h = 2 * el.ry * sy;
    sloppy = { level, kind: 'ellipse', w, h, seed: 0 };
    origin = { type: 'ellipse', w, h };
  } else if (el instanceof Path && el.qpPoly) {
    const pts = scalePts(el.qpPoly, sx, sy);
    sloppy = { level, kind: 'poly', pts, seed: 0 };
    origin = { type: 'poly', pts: copyPts(pts), rounded: true };
  }
  if (!sloppy || !origin) return;
  const centre = el.getCenterPoint();
  sloppy.seed = this.nextSeed();
  const shape = new Path(pathData(sloppyData(sloppy, level)), this.cloneCommon(el));
  shape.set({ qpSloppy: sloppy, qpOrigin: origin, qpKind: el.qpKind });
  keepPose(el, shape);
  placeByCentre(shape, centre);
  this.replaceObject(el, shape);
};
