import type { Point } from './point';

/** The box of a drag: top-left corner and size, w and h >= 0. */
export interface DragBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Box of a drag; Shift makes a square towards the pointer's quadrant, Alt centres it on the press point. */
export function rectFromDrag(s: Point, p: Point, shift: boolean, alt: boolean): DragBox {
  let x = Math.min(s.x, p.x);
  let y = Math.min(s.y, p.y);
  let w = Math.abs(p.x - s.x);
  let h = Math.abs(p.y - s.y);
  if (shift) {
    w = h = Math.max(w, h);
    x = p.x < s.x ? s.x - w : s.x;
    y = p.y < s.y ? s.y - h : s.y;
  }
  if (alt) {
    x = s.x - w;
    y = s.y - h;
    w *= 2;
    h *= 2;
  }
  return { x, y, w, h };
}

/** Vertices of an equal-sided polygon, the first straight above the centre, then clockwise on screen. */
export function equilateralPts(cx: number, cy: number, r: number, sides: number): Point[] {
  const out: Point[] = [];
  for (let k = 0; k < sides; k++) {
    const a = ((-90 + (k * 360) / sides) * Math.PI) / 180;
    out.push({ x: cx + r * Math.cos(a), y: cy + r * Math.sin(a) });
  }
  return out;
}

/** Same distance from a, direction rounded to a multiple of `step` degrees. */
export function constrainAngleTo(a: Point, p: Point, step: number): Point {
  const dx = p.x - a.x;
  const dy = p.y - a.y;
  const d = Math.hypot(dx, dy);
  const s = (step * Math.PI) / 180;
  const ang = Math.round(Math.atan2(dy, dx) / s) * s;
  return { x: a.x + d * Math.cos(ang), y: a.y + d * Math.sin(ang) };
}
