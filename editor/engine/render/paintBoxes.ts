// The boxes the kept scene drawing works with: where an element paints (in scene units), and
// the parts of the drawing area a moved or scaled bitmap leaves uncovered (in device pixels).
import type { FabricObject } from 'fabric';
import { cornerBox, paintReach } from '../library/offscreen';

export interface Box { x0: number; y0: number; x1: number; y1: number }

/** The parts of the area 0..W x 0..H outside `inner`, as at most four boxes. */
export function uncovered(inner: Box, W: number, H: number): Box[] {
  const x0 = Math.max(0, Math.min(W, Math.floor(inner.x0)));
  const y0 = Math.max(0, Math.min(H, Math.floor(inner.y0)));
  const x1 = Math.max(x0, Math.min(W, Math.ceil(inner.x1)));
  const y1 = Math.max(y0, Math.min(H, Math.ceil(inner.y1)));
  const out: Box[] = [];
  if (y0 > 0) out.push({ x0: 0, y0: 0, x1: W, y1: y0 });
  if (y1 < H) out.push({ x0: 0, y0: y1, x1: W, y1: H });
  if (x0 > 0 && y1 > y0) out.push({ x0: 0, y0, x1: x0, y1 });
  if (x1 < W && y1 > y0) out.push({ x0: x1, y0, x1: W, y1 });
  return out;
}

/** The box (scene units) an element may paint in, edge smoothing aside. */
export function reachBox(o: FabricObject): Box {
  const c = cornerBox(o);
  const m = paintReach(o, 0);
  return { x0: c.x0 - m, y0: c.y0 - m, x1: c.x1 + m, y1: c.y1 + m };
}

const touchBox: Box = { x0: 0, y0: 0, x1: 0, y1: 0 };

/** Whether what an element paints may reach one of the boxes (scene units). */
export function mayTouch(o: FabricObject, boxes: Box[], edge: number): boolean {
  if (!o.aCoords) return true;
  const c = cornerBox(o, touchBox);
  const m = paintReach(o, edge);
  for (const b of boxes) {
    if (c.x1 + m >= b.x0 && c.x0 - m <= b.x1 && c.y1 + m >= b.y0 && c.y0 - m <= b.y1) return true;
  }
  return false;
}

/** The box (scene units) that a top-level element paints in, from its placement as it stands. */
export function paintedBox(o: FabricObject): Box {
  const c = o.calcACoords();
  const zoom = o.canvas?.getZoom() || 1;
  let m = paintReach(o, 2 / zoom);
  const members = (o as { _objects?: FabricObject[] })._objects;
  if (Array.isArray(members)) for (const k of members) m = Math.max(m, paintReach(k, 2 / zoom) * Math.max(Math.abs(o.scaleX), Math.abs(o.scaleY)));
  return {
    x0: Math.min(c.tl.x, c.tr.x, c.bl.x, c.br.x) - m,
    y0: Math.min(c.tl.y, c.tr.y, c.bl.y, c.br.y) - m,
    x1: Math.max(c.tl.x, c.tr.x, c.bl.x, c.br.x) + m,
    y1: Math.max(c.tl.y, c.tr.y, c.bl.y, c.br.y) + m,
  };
}
