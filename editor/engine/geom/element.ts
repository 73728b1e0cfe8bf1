// Element geometry: origin, outer box with the stroke, matrix, corners and bounding box.
import type { BBox, Point } from './point';

export type OriginX = 'left' | 'center' | 'right';
export type OriginY = 'top' | 'center' | 'bottom';

/** The placement of one element in its parent's frame. */
export interface Placement {
  left: number;
  top: number;
  originX: OriginX;
  originY: OriginY;
  width: number;
  height: number;
  strokeWidth: number;
  strokeUniform: boolean;
  scaleX: number;
  scaleY: number;
  flipX: boolean;
  flipY: boolean;
  angle: number;
  skewX: number;
  skewY: number;
}

/** 2-D affine matrix [a, b, c, d, e, f]: x' = a x + c y + e, y' = b x + d y + f. */
export type Matrix = [number, number, number, number, number, number];

export const IDENTITY: Matrix = [1, 0, 0, 1, 0, 0];

export const placementDefaults: Placement = {
  left: 0, top: 0, originX: 'center', originY: 'center', width: 0, height: 0,
  strokeWidth: 1, strokeUniform: false, scaleX: 1, scaleY: 1, flipX: false, flipY: false,
  angle: 0, skewX: 0, skewY: 0,
};

const rad = (deg: number) => (deg * Math.PI) / 180;

/** a after b: the matrix that applies b first, then a. */
export function multiply(a: Matrix, b: Matrix): Matrix {
  return [
    a[0] * b[0] + a[2] * b[1],
    a[1] * b[0] + a[3] * b[1],
    a[0] * b[2] + a[2] * b[3],
    a[1] * b[2] + a[3] * b[3],
    a[0] * b[4] + a[2] * b[5] + a[4],
    a[1] * b[4] + a[3] * b[5] + a[5],
  ];
}

export function transformPoint(m: Matrix, p: Point): Point {
  return { x: m[0] * p.x + m[2] * p.y + m[4], y: m[1] * p.x + m[3] * p.y + m[5] };
}

export function rotatePoint(p: Point, about: Point, deg: number): Point {
  const c = Math.cos(rad(deg));
  const s = Math.sin(rad(deg));
  const dx = p.x - about.x;
  const dy = p.y - about.y;
  return { x: about.x + dx * c - dy * s, y: about.y + dx * s + dy * c };
}

/** Shear by skewY, then skewX, then scale with flips: the element's own linear part before rotation. */
function shapeMatrix(g: Placement): Matrix {
  const sx = g.flipX ? -g.scaleX : g.scaleX;
  const sy = g.flipY ? -g.scaleY : g.scaleY;
  const skewY: Matrix = [1, Math.tan(rad(g.skewY)), 0, 1, 0, 0];
  const skewX: Matrix = [1, 0, Math.tan(rad(g.skewX)), 1, 0, 0];
  return multiply([sx, 0, 0, sy, 0, 0], multiply(skewX, skewY));
}

/** Width′ and height′: the outer box, stroke included (unscaled when `strokeUniform`). */
export function outerSize(g: Placement): { width: number; height: number } {
  const pre = g.strokeUniform ? 0 : g.strokeWidth;
  const post = g.strokeUniform ? g.strokeWidth : 0;
  const w = g.width + pre;
  const h = g.height + pre;
  if (!g.skewX && !g.skewY) return { width: w * g.scaleX + post, height: h * g.scaleY + post };
  const m = shapeMatrix({ ...g, flipX: false, flipY: false });
  const pts = [
    { x: -w / 2, y: -h / 2 }, { x: w / 2, y: -h / 2 }, { x: w / 2, y: h / 2 }, { x: -w / 2, y: h / 2 },
  ].map((p) => transformPoint(m, p));
  const box = boxOfPoints(pts);
  return { width: box.width + post, height: box.height + post };
}

const originFraction = (o: string) => (o === 'left' || o === 'top' ? -0.5 : o === 'right' || o === 'bottom' ? 0.5 : 0);

/** The centre of the outer box in the parent's frame. */
export function elementCentre(g: Placement): Point {
  const { width, height } = outerSize(g);
  const unturned = {
    x: g.left - originFraction(g.originX) * width,
    y: g.top - originFraction(g.originY) * height,
  };
  return rotatePoint(unturned, { x: g.left, y: g.top }, g.angle);
}

/** The element's matrix in its parent: shear Y, shear X, scale and flip, rotate, move to the centre. */
export function elementMatrix(g: Placement): Matrix {
  const c = elementCentre(g);
  const cos = Math.cos(rad(g.angle));
  const sin = Math.sin(rad(g.angle));
  return multiply([cos, sin, -sin, cos, c.x, c.y], shapeMatrix(g));
}

/**
 * The four corners of the outer box (top-left, top-right, bottom-right, bottom-left)
 * turned by the angle about the centre, then carried through `parent` (a group's scene matrix).
 */
export function elementCorners(g: Placement, parent: Matrix = IDENTITY): [Point, Point, Point, Point] {
  const { width, height } = outerSize(g);
  const c = elementCentre(g);
  const hw = width / 2;
  const hh = height / 2;
  const local: Point[] = [
    { x: c.x - hw, y: c.y - hh }, { x: c.x + hw, y: c.y - hh }, { x: c.x + hw, y: c.y + hh }, { x: c.x - hw, y: c.y + hh },
  ];
  const [a, b, d, e] = local.map((p) => transformPoint(parent, rotatePoint(p, c, g.angle)));
  return [a, b, d, e];
}

export function boxOfPoints(points: Point[]): BBox {
  let l = Infinity, t = Infinity, r = -Infinity, b = -Infinity;
  for (const p of points) {
    l = Math.min(l, p.x);
    t = Math.min(t, p.y);
    r = Math.max(r, p.x);
    b = Math.max(b, p.y);
  }
  return { left: l, top: t, width: r - l, height: b - t };
}

/** The axis-aligned box of the element's corners, in scene units. */
export function boundingBox(g: Placement, parent: Matrix = IDENTITY): BBox {
  return boxOfPoints(elementCorners(g, parent));
}

/** Whether `p` lies inside the (convex) quadrilateral of the corners, edges included. */
export function cornersContain(corners: readonly Point[], p: Point): boolean {
  let sign = 0;
  for (let i = 0; i < corners.length; i++) {
    const a = corners[i];
    const b = corners[(i + 1) % corners.length];
    const cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross === 0) continue;
    const s = Math.sign(cross);
    if (sign === 0) sign = s;
    else if (s !== sign) return false;
  }
  return true;
}

/** Height of a text of `lines` lines: 1.13 font sizes for the first, line height more for each further line. */
export function textHeight(fontSize: number, lines: number, lineHeight = 1.16): number {
  return fontSize * 1.13 * (lineHeight * (lines - 1) + 1);
}
