import type { Point } from './point';

/** One placed point of the line and spline tools; `hard` marks a corner the spline does not curve through. */
export interface LinePoint {
  x: number;
  y: number;
  hard: boolean;
}

const f2 = (n: number) => n.toFixed(2);

/** Open path through the points; cubic Catmull–Rom-like curves for t > 0. */
export function tensionPath(points: Point[], t: number): string {
  const n = points.length;
  if (n < 2) return '';
  const head = `M ${points[0].x} ${points[0].y}`;
  if (n === 2 || t <= 0) {
    return [head, ...points.slice(1).map((p) => `L ${p.x} ${p.y}`)].join(' ');
  }
  const parts = [head];
  for (let i = 0; i < n - 1; i++) {
    const p0 = points[i - 1] ?? points[i];
    const p1 = points[i];
    const p2 = points[i + 1];
    const p3 = points[i + 2] ?? p2;
    const c1x = p1.x + ((p2.x - p0.x) * t) / 3;
    const c1y = p1.y + ((p2.y - p0.y) * t) / 3;
    const c2x = p2.x - ((p3.x - p1.x) * t) / 3;
    const c2y = p2.y - ((p3.y - p1.y) * t) / 3;
    parts.push(`C ${f2(c1x)} ${f2(c1y)} ${f2(c2x)} ${f2(c2y)} ${f2(p2.x)} ${f2(p2.y)}`);
  }
  return parts.join(' ');
}

/** Path through line points; inner hard points split the curve into runs with a corner between them. */
export function multiPointPath(points: LinePoint[], t: number): string {
  const n = points.length;
  if (n < 2) return '';
  if (n === 2) return `M ${points[0].x} ${points[0].y} L ${points[1].x} ${points[1].y}`;
  const runs: LinePoint[][] = [];
  let run: LinePoint[] = [points[0]];
  for (let i = 1; i < n; i++) {
    run.push(points[i]);
    if (points[i].hard && i < n - 1) {
      runs.push(run);
      run = [points[i]];
    }
  }
  runs.push(run);
  return runs
    .map((r, i) => {
      const d = tensionPath(r, t);
      return i === 0 ? d : 'L' + d.slice(1);
    })
    .join(' ');
}
