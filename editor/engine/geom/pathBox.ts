// The box of a path's drawn segments: their end points and the true extremes of
// their curves. A control point alone never widens the box.
import type { BBox } from './point';

/** One absolute command as the canvas layer keeps it: "M", "L", "C", "Q" or "Z" with its numbers. */
export type PathCommand = readonly [string, ...number[]];

/** Parameters in (0, 1) where one axis of a cubic segment turns. */
function cubicExtremes(p0: number, p1: number, p2: number, p3: number): number[] {
  // Derivative of the cubic Bézier, divided by 3: a t² + b t + c.
  const a = -p0 + 3 * p1 - 3 * p2 + p3;
  const b = 2 * (p0 - 2 * p1 + p2);
  const c = p1 - p0;
  const ts: number[] = [];
  if (Math.abs(a) < 1e-12) {
    if (Math.abs(b) > 1e-12) ts.push(-c / b);
  } else {
    const disc = b * b - 4 * a * c;
    if (disc >= 0) {
      const r = Math.sqrt(disc);
      ts.push((-b + r) / (2 * a), (-b - r) / (2 * a));
    }
  }
  return ts.filter((t) => t > 0 && t < 1);
}

const cubicAt = (p0: number, p1: number, p2: number, p3: number, t: number) => {
  const u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
};

const quadAt = (p0: number, p1: number, p2: number, t: number) => {
  const u = 1 - t;
  return u * u * p0 + 2 * u * t * p1 + t * t * p2;
};

function quadExtreme(p0: number, p1: number, p2: number): number[] {
  const d = p0 - 2 * p1 + p2;
  if (Math.abs(d) < 1e-12) return [];
  const t = (p0 - p1) / d;
  return t > 0 && t < 1 ? [t] : [];
}

export function pathBox(commands: readonly PathCommand[]): BBox {
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  const add = (x: number, y: number) => {
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  };
  let x = 0, y = 0, startX = 0, startY = 0;
  // A move is only drawn once a segment leaves it.
  let pendingMove = false;
  const begin = () => {
    if (pendingMove) add(x, y);
    pendingMove = false;
  };
  for (const cmd of commands) {
    const n = cmd as readonly [string, ...number[]];
    switch (n[0]) {
      case 'M':
        x = startX = n[1] as number;
        y = startY = n[2] as number;
        pendingMove = true;
        break;
      case 'L':
        begin();
        x = n[1] as number;
        y = n[2] as number;
        add(x, y);
        break;
      case 'C': {
        begin();
        const [, c1x, c1y, c2x, c2y, ex, ey] = n as unknown as [string, number, number, number, number, number, number];
        for (const t of cubicExtremes(x, c1x, c2x, ex)) add(cubicAt(x, c1x, c2x, ex, t), cubicAt(y, c1y, c2y, ey, t));
        for (const t of cubicExtremes(y, c1y, c2y, ey)) add(cubicAt(x, c1x, c2x, ex, t), cubicAt(y, c1y, c2y, ey, t));
        x = ex;
        y = ey;
        add(x, y);
        break;
      }
      case 'Q': {
        begin();
        const [, cx, cy, ex, ey] = n as unknown as [string, number, number, number, number];
        for (const t of quadExtreme(x, cx, ex)) add(quadAt(x, cx, ex, t), quadAt(y, cy, ey, t));
        for (const t of quadExtreme(y, cy, ey)) add(quadAt(x, cx, ex, t), quadAt(y, cy, ey, t));
        x = ex;
        y = ey;
        add(x, y);
        break;
      }
      case 'Z':
      case 'z':
        begin();
        x = startX;
        y = startY;
        break;
    }
  }
  if (minX === Infinity) return { left: 0, top: 0, width: 0, height: 0 };
  return { left: minX, top: minY, width: maxX - minX, height: maxY - minY };
}
