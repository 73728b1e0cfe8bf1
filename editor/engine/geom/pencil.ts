import type { PointPair } from './point';

/** Preview outline of a stroke: a plain polyline. */
export function pathFromPts(points: PointPair[]): string {
  if (points.length === 0) return 'M 0 0';
  return points.map(([x, y], i) => `${i === 0 ? 'M' : 'L'} ${x} ${y}`).join(' ');
}

function segDist2(p: PointPair, a: PointPair, b: PointPair): number {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const len2 = dx * dx + dy * dy;
  let t = 0;
  if (len2 > 0) t = Math.max(0, Math.min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2));
  const ex = a[0] + t * dx - p[0];
  const ey = a[1] + t * dy - p[1];
  return ex * ex + ey * ey;
}

/** Ramer–Douglas–Peucker: indices of the points kept, ascending. */
export function simplifyIdx(points: PointPair[], tol: number): number[] {
  const n = points.length;
  if (n < 3) return points.map((_, i) => i);
  const keep = new Uint8Array(n);
  keep[0] = 1;
  keep[n - 1] = 1;
  const tol2 = tol * tol;
  // Explicit stack: a long stroke would overflow a recursive version.
  const ranges: [number, number][] = [[0, n - 1]];
  while (ranges.length) {
    const [a, b] = ranges.pop()!;
    let best = 0;
    let at = -1;
    for (let i = a + 1; i < b; i++) {
      const d = segDist2(points[i], points[a], points[b]);
      if (d > best) {
        best = d;
        at = i;
      }
    }
    if (at >= 0 && best > tol2) {
      keep[at] = 1;
      ranges.push([a, at], [at, b]);
    }
  }
  const out: number[] = [];
  for (let i = 0; i < n; i++) if (keep[i]) out.push(i);
  return out;
}

export interface PenSample {
  pointerType?: string;
  pressure?: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** Stroke width from pen pressure, or from speed (scene units per ms) for everything else. */
export function penWidthFor(speed: number, w: number, sample?: PenSample): number {
  const lo = 0.45 * w;
  const hi = 1.7 * w;
  const q = sample?.pressure ?? 0;
  if (sample?.pointerType === 'pen' && q > 0) return clamp(w * (0.4 + 1.3 * q), lo, hi);
  return clamp(hi - (speed / 2.2) * (hi - lo), lo, hi);
}

const f2 = (n: number) => n.toFixed(2);

/** Closed outline of a stroke whose width varies per point; ends cut straight across. */
export function ribbonPath(points: PointPair[], widths: number[], fallbackWidth: number): string {
  const n = points.length;
  if (n < 2) return '';
  const left: string[] = [];
  const right: string[] = [];
  for (let i = 0; i < n; i++) {
    const a = points[Math.max(0, i - 1)];
    const b = points[Math.min(n - 1, i + 1)];
    let dx = b[0] - a[0];
    let dy = b[1] - a[1];
    const len = Math.hypot(dx, dy) || 1;
    dx /= len;
    dy /= len;
    const nx = -dy;
    const ny = dx;
    const hw = (widths[i] ?? widths[widths.length - 1] ?? fallbackWidth) / 2;
    const [x, y] = points[i];
    left.push(`${f2(x + nx * hw)} ${f2(y + ny * hw)}`);
    right.push(`${f2(x - nx * hw)} ${f2(y - ny * hw)}`);
  }
  right.reverse();
  return [`M ${left[0]}`, ...left.slice(1).map((s) => `L ${s}`), ...right.map((s) => `L ${s}`), 'Z'].join(' ');
}
