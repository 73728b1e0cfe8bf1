// Node snap and alignment snap as plain arithmetic over points and boxes.
import type { BBox, Point } from './point';

export interface Segment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

/** The nine nodes of an element from its corners (tl, tr, br, bl): corners, edge midpoints, centre. */
export function cornerNodes(tl: Point, tr: Point, br: Point, bl: Point): Point[] {
  const mid = (a: Point, b: Point): Point => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });
  return [tl, tr, br, bl, mid(tl, tr), mid(tr, br), mid(br, bl), mid(bl, tl), mid(tl, br)];
}

/** The node nearest p within reach; among equal distances the later node wins. */
export function nearestNode(nodes: readonly Point[], p: Point, reach: number): { pt: Point; snapped: boolean } {
  let best: Point | null = null;
  let bestD = reach;
  for (const n of nodes) {
    const d = Math.hypot(n.x - p.x, n.y - p.y);
    if (d <= bestD) {
      bestD = d;
      best = n;
    }
  }
  return best ? { pt: { x: best.x, y: best.y }, snapped: true } : { pt: p, snapped: false };
}

export interface AlignResult {
  dx: number;
  dy: number;
  /** x of the vertical guide, when an x pair held. */
  guideX: number | null;
  /** y of the horizontal guide, when a y pair held. */
  guideY: number | null;
}

/** Like edges and centres only; among equal distances the first pair wins. */
export function alignSnap(moving: BBox, candidates: readonly BBox[], t: number): AlignResult {
  const cx = moving.left + moving.width / 2;
  const cy = moving.top + moving.height / 2;
  let bestX: { delta: number; value: number } | null = null;
  let bestY: { delta: number; value: number } | null = null;
  const consider = (cur: { delta: number; value: number } | null, value: number, own: number) => {
    const delta = value - own;
    if (Math.abs(delta) <= t && (!cur || Math.abs(delta) < Math.abs(cur.delta))) return { delta, value };
    return cur;
  };
  for (const b of candidates) {
    const bx = b.left + b.width / 2;
    const by = b.top + b.height / 2;
    bestX = consider(bestX, bx, cx);
    bestX = consider(bestX, b.left, moving.left);
    bestX = consider(bestX, b.left + b.width, moving.left + moving.width);
    bestY = consider(bestY, by, cy);
    bestY = consider(bestY, b.top, moving.top);
    bestY = consider(bestY, b.top + b.height, moving.top + moving.height);
  }
  return {
    dx: bestX ? bestX.delta : 0,
    dy: bestY ? bestY.delta : 0,
    guideX: bestX ? bestX.value : null,
    guideY: bestY ? bestY.value : null,
  };
}

/** The scene rectangle the view shows, from its size in pixels, zoom and pan. */
export function visibleScene(viewW: number, viewH: number, zoom: number, panX: number, panY: number) {
  return {
    left: -panX / zoom,
    right: (viewW - panX) / zoom,
    top: -panY / zoom,
    bottom: (viewH - panY) / zoom,
  };
}
