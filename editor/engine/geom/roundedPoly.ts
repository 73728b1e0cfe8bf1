import type { Point } from './point';

const f2 = (n: number) => n.toFixed(2);

/**
 * Closed outline through the points with every corner cut back by the radius
 * (at most half of the shorter adjacent edge) and bridged by a quadratic curve
 * whose control point is the corner itself.
 */
export function roundedPolyPath(points: Point[], r: number): string {
  const n = points.length;
  if (n < 3) return '';
  if (!(r > 0)) {
    const [first, ...rest] = points;
    return [`M ${first.x} ${first.y}`, ...rest.map((p) => `L ${p.x} ${p.y}`), 'Z'].join(' ');
  }
  const parts: string[] = [];
  for (let i = 0; i < n; i++) {
    const p = points[i];
    const a = points[(i - 1 + n) % n];
    const b = points[(i + 1) % n];
    const ux = p.x - a.x;
    const uy = p.y - a.y;
    const vx = b.x - p.x;
    const vy = b.y - p.y;
    const lu = Math.hypot(ux, uy) || 1;
    const lv = Math.hypot(vx, vy) || 1;
    const m = Math.min(r, lu / 2, lv / 2);
    const ex = p.x - (ux * m) / lu;
    const ey = p.y - (uy * m) / lu;
    const xx = p.x + (vx * m) / lv;
    const xy = p.y + (vy * m) / lv;
    parts.push(`${i === 0 ? 'M' : 'L'} ${f2(ex)} ${f2(ey)} Q ${f2(p.x)} ${f2(p.y)} ${f2(xx)} ${f2(xy)}`);
  }
  parts.push('Z');
  return parts.join(' ');
}
