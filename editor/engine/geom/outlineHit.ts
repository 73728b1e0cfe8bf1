import type { BBox, Point } from './point';

/** Distance from p to the closed segment ab (to a when a equals b). */
export function distToSegment(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len2 = dx * dx + dy * dy;
  if (len2 === 0) return Math.hypot(p.x - a.x, p.y - a.y);
  const t = Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2));
  return Math.hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

/** Near the outline of the ellipse inscribed in the box (approximate radial distance). */
export function nearEllipse(box: BBox, p: Point, t: number): boolean {
  const a = box.width / 2;
  const b = box.height / 2;
  if (a < 1 || b < 1) return false;
  const cx = box.left + a;
  const cy = box.top + b;
  const r = Math.sqrt(((p.x - cx) / a) ** 2 + ((p.y - cy) / b) ** 2);
  return Math.abs(r - 1) * Math.min(a, b) <= t;
}

/** Near one of the four edges of an axis-aligned box. */
export function nearBoxEdges(box: BBox, p: Point, t: number): boolean {
  const l = box.left;
  const r = box.left + box.width;
  const tp = box.top;
  const bt = box.top + box.height;
  const vert = (Math.abs(p.x - l) <= t || Math.abs(p.x - r) <= t) && p.y >= tp - t && p.y <= bt + t;
  const horiz = (Math.abs(p.y - tp) <= t || Math.abs(p.y - bt) <= t) && p.x >= l - t && p.x <= r + t;
  return vert || horiz;
}

/** Inside a convex quadrilateral given in order (either winding); edges count as inside. */
export function insideQuad(q: Point[], p: Point): boolean {
  let sign = 0;
  for (let i = 0; i < q.length; i++) {
    const a = q[i];
    const b = q[(i + 1) % q.length];
    const c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (c !== 0) {
      const s = Math.sign(c);
      if (sign !== 0 && s !== sign) return false;
      sign = s;
    }
  }
  return true;
}

/** End points of every drawing command but close ("Z"): the vertices of a path outline. */
export function pathEndPoints(commands: ReadonlyArray<ReadonlyArray<string | number>>): Point[] {
  const out: Point[] = [];
  for (const c of commands) {
    const op = String(c[0]).toUpperCase();
    if (op === 'Z' || c.length < 3) continue;
    out.push({ x: Number(c[c.length - 2]), y: Number(c[c.length - 1]) });
  }
  return out;
}
