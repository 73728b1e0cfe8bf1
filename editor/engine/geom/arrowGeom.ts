// Arrow geometry as plain numbers: cap sizes, shaft insets, cap part placement,
// anchors of a box and the carry of stored ends through an element's transform.

import type { BBox, Point } from './point';

export type ArrowCapName = 'none' | 'open' | 'closed' | 'dot';
export type AnchorName = 'center' | 'top' | 'right' | 'bottom' | 'left';


/** 2-D affine matrix [a, b, c, d, e, f]: x' = a x + c y + e, y' = b x + d y + f. */
export type Mat = [number, number, number, number, number, number];

export const ANCHOR_ORDER: readonly AnchorName[] = ['center', 'top', 'right', 'bottom', 'left'];

export function arrowHeadSize(strokeWidth: number): number {
  return Math.max(8, 4 * strokeWidth);
}

export function arrowShaftInset(cap: string | undefined, S: number): number {
  if (cap === 'closed') return 0.6 * S;
  if (cap === 'dot') return 0.4 * S;
  return 0;
}

export type CapPart =
  | { kind: 'triangle'; cx: number; cy: number; size: number; angle: number }
  | { kind: 'dot'; cx: number; cy: number; radius: number }
  | { kind: 'stroke'; x1: number; y1: number; x2: number; y2: number };

const OPEN_SPREAD = (25 * Math.PI) / 180;

/** The parts of one cap at (x, y) pointing along theta (radians); angles of triangles in degrees. */
export function capParts(cap: string | undefined, x: number, y: number, theta: number, S: number): CapPart[] {
  switch (cap) {
    case 'closed':
      return [{ kind: 'triangle', cx: x, cy: y, size: S, angle: (theta * 180) / Math.PI + 90 }];
    case 'dot':
      return [{ kind: 'dot', cx: x, cy: y, radius: 0.4 * S }];
    case 'open':
      return [theta + Math.PI + OPEN_SPREAD, theta + Math.PI - OPEN_SPREAD].map((phi) => ({
        kind: 'stroke' as const,
        x1: x,
        y1: y,
        x2: x + S * Math.cos(phi),
        y2: y + S * Math.sin(phi),
      }));
    default:
      return [];
  }
}

export interface ArrowLayout {
  startCap: ArrowCapName;
  endCap: ArrowCapName;
  size: number;
  direction: number;
  shaft: { x1: number; y1: number; x2: number; y2: number };
  endParts: CapPart[];
  startParts: CapPart[];
}

/** Everything a built arrow draws, from its two ends, width and caps (absent caps defaulted). */
export function arrowLayout(
  x1: number,
  y1: number,
  x2: number,
  y2: number,
  strokeWidth: number,
  startCap?: string,
  endCap?: string,
): ArrowLayout {
  const sc = (startCap || 'none') as ArrowCapName;
  const ec = (endCap || 'closed') as ArrowCapName;
  const S = arrowHeadSize(strokeWidth);
  const u = Math.atan2(y2 - y1, x2 - x1);
  const len = Math.hypot(x2 - x1, y2 - y1);
  const D = len === 0 ? 1 : len;
  const dx = (x2 - x1) / D;
  const dy = (y2 - y1) / D;
  const s = arrowShaftInset(sc, S);
  const e = arrowShaftInset(ec, S);
  return {
    startCap: sc,
    endCap: ec,
    size: S,
    direction: u,
    shaft: { x1: x1 + s * dx, y1: y1 + s * dy, x2: x2 - e * dx, y2: y2 - e * dy },
    endParts: capParts(ec, x2, y2, u, S),
    startParts: capParts(sc, x1, y1, u + Math.PI, S),
  };
}

/** Where the shaft's midpoint was when the arrow was built; fixes the build centre of a stored arrow. */
export function shaftMidpoint(
  geom: { x1: number; y1: number; x2: number; y2: number; startCap?: string; endCap?: string },
  strokeWidth: number,
): Point {
  // the shaft of arrowLayout without building the caps: this runs for every bound arrow on every move
  const { x1, y1, x2, y2 } = geom;
  const S = arrowHeadSize(strokeWidth);
  const len = Math.hypot(x2 - x1, y2 - y1);
  const D = len === 0 ? 1 : len;
  const k = (arrowShaftInset(geom.startCap || 'none', S) - arrowShaftInset(geom.endCap || 'closed', S)) / 2 / D;
  return { x: (x1 + x2) / 2 + k * (x2 - x1), y: (y1 + y2) / 2 + k * (y2 - y1) };
}

export function applyMat(m: Mat, p: Point): Point {
  return { x: m[0] * p.x + m[2] * p.y + m[4], y: m[1] * p.x + m[3] * p.y + m[5] };
}

/** An end stored at q, built about centre c0, drawn now by matrix m: m · (q − c0). */
export function carryEnd(m: Mat, q: Point, c0: Point): Point {
  return applyMat(m, { x: q.x - c0.x, y: q.y - c0.y });
}

export function anchorOf(box: BBox, point: string): Point {
  const { left: L, top: T, width: W, height: H } = box;
  switch (point) {
    case 'top':
      return { x: L + W / 2, y: T };
    case 'right':
      return { x: L + W, y: T + H / 2 };
    case 'bottom':
      return { x: L + W / 2, y: T + H };
    case 'left':
      return { x: L, y: T + H / 2 };
    default:
      return { x: L + W / 2, y: T + H / 2 };
  }
}

export interface AnchorCandidate {
  id: string;
  box: BBox;
}

/** Nearest anchor within reach; among equal distances the later candidate (and later anchor) wins. */
export function nearestAnchor(
  candidates: readonly AnchorCandidate[],
  p: Point,
  reach: number,
): { pt: Point; bind: { id: string; point: AnchorName } } | null {
  let best: { pt: Point; bind: { id: string; point: AnchorName } } | null = null;
  let bestD = reach;
  for (const c of candidates) {
    for (const name of ANCHOR_ORDER) {
      const a = anchorOf(c.box, name);
      const d = Math.hypot(a.x - p.x, a.y - p.y);
      if (d <= bestD) {
        bestD = d;
        best = { pt: a, bind: { id: c.id, point: name } };
      }
    }
  }
  return best;
}

/** p moved onto the nearest multiple of step degrees about f, same distance; halves go to the larger multiple. */
export function constrainAngle(f: Point, p: Point, step: number): Point {
  const r = Math.hypot(p.x - f.x, p.y - f.y);
  const unit = (step * Math.PI) / 180;
  const a = Math.round(Math.atan2(p.y - f.y, p.x - f.x) / unit) * unit;
  return { x: f.x + r * Math.cos(a), y: f.y + r * Math.sin(a) };
}

/** Handle hit: the start wins when both ends are in reach. */
export function hitEnd(p1: Point, p2: Point, p: Point, reach: number): 'start' | 'end' | null {
  if (Math.hypot(p.x - p1.x, p.y - p1.y) <= reach) return 'start';
  if (Math.hypot(p.x - p2.x, p.y - p2.y) <= reach) return 'end';
  return null;
}
