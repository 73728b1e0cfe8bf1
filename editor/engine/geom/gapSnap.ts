// Equal-spacing snap on one axis: repeat the gap of a row of neighbouring boxes.
import type { BBox } from './point';
import type { Segment } from './snapMath';

export type Axis = 'x' | 'y';

export interface GapSnapResult {
  delta: number;
  guide: Segment;
}

const pos = (b: BBox, axis: Axis) => (axis === 'x' ? b.left : b.top);
const size = (b: BBox, axis: Axis) => (axis === 'x' ? b.width : b.height);
const crossStart = (b: BBox, axis: Axis) => (axis === 'x' ? b.top : b.left);
const crossSize = (b: BBox, axis: Axis) => (axis === 'x' ? b.height : b.width);

/** The move along the axis that makes `moving` repeat a gap of its row, and the guide to show. */
export function gapSnap(moving: BBox, boxes: readonly BBox[], axis: Axis, t: number): GapSnapResult | null {
  const c0 = crossStart(moving, axis);
  const c1 = c0 + crossSize(moving, axis);
  const row = boxes
    .filter((b) => crossStart(b, axis) < c1 && crossStart(b, axis) + crossSize(b, axis) > c0)
    .sort((a, b) => pos(a, axis) - pos(b, axis));
  if (row.length < 2) return null;
  const own = pos(moving, axis);
  let best: number | null = null;
  for (let i = 0; i + 1 < row.length; i++) {
    const P = row[i];
    const Q = row[i + 1];
    const g = pos(Q, axis) - (pos(P, axis) + size(P, axis));
    if (g <= 0) continue;
    for (const target of [pos(Q, axis) + size(Q, axis) + g, pos(P, axis) - g - size(moving, axis)]) {
      const delta = target - own;
      if (Math.abs(delta) <= t && (best === null || Math.abs(delta) < Math.abs(best))) best = delta;
    }
  }
  if (best === null) return null;
  const moved: BBox = axis === 'x' ? { ...moving, left: moving.left + best } : { ...moving, top: moving.top + best };
  const centres = [...row, moved].map((b) => pos(b, axis) + size(b, axis) / 2);
  const lo = Math.min(...centres);
  const hi = Math.max(...centres);
  const mid = crossStart(moved, axis) + crossSize(moved, axis) / 2;
  const guide = axis === 'x' ? { x1: lo, y1: mid, x2: hi, y2: mid } : { x1: mid, y1: lo, x2: mid, y2: hi };
  return { delta: best, guide };
}
