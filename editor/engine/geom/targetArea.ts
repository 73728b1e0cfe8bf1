import type { Point } from './point';

const unit = (x: number, y: number): Point | null => {
  const l = Math.hypot(x, y);
  return l > 1e-9 ? { x: x / l, y: y / l } : null;
};

/**
 * The element's corners (top-left, top-right, bottom-right, bottom-left) with every side
 * moved outwards by `by`, along the element's own axes. A side of no length (a box as thin
 * as a line without stroke) takes the axis square to the other one.
 */
export function widenCorners(corners: readonly Point[], by: number): Point[] {
  const [tl, tr, br, bl] = corners;
  let u = unit(tr.x - tl.x, tr.y - tl.y);
  let v = unit(bl.x - tl.x, bl.y - tl.y);
  if (!u && !v) {
    u = { x: 1, y: 0 };
    v = { x: 0, y: 1 };
  } else if (!u) u = { x: v!.y, y: -v!.x };
  else if (!v) v = { x: -u.y, y: u.x };
  const du = { x: u!.x * by, y: u!.y * by };
  const dv = { x: v!.x * by, y: v!.y * by };
  return [
    { x: tl.x - du.x - dv.x, y: tl.y - du.y - dv.y },
    { x: tr.x + du.x - dv.x, y: tr.y + du.y - dv.y },
    { x: br.x + du.x + dv.x, y: br.y + du.y + dv.y },
    { x: bl.x - du.x + dv.x, y: bl.y - du.y + dv.y },
  ];
}
