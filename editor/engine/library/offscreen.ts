// The canvas layer's on-screen test, which every render runs for every element. Its own test
// spends most of a frame on polygon intersections, and it tests the outer box exactly, so an
// element whose miter, glyph overhang or edge smoothing reaches past that box would lose those
// pixels at the edge of the view and keep them a pan later. Here: the box of the corners,
// widened by what the element may paint beyond it.
import { FabricObject, FabricText, type Point } from 'fabric';
import { replaceMember } from './patch';

type Box = { x0: number; y0: number; x1: number; y1: number };

function fill(out: Box, a: Point, b: Point, c: Point, d: Point): Box {
  out.x0 = Math.min(a.x, b.x, c.x, d.x);
  out.y0 = Math.min(a.y, b.y, c.y, d.y);
  out.x1 = Math.max(a.x, b.x, c.x, d.x);
  out.y1 = Math.max(a.y, b.y, c.y, d.y);
  return out;
}

/**
 * The box of an element's corners, in scene units, written into `out` when given. Worked out on
 * each call rather than kept: four comparisons cost less than a lookup, and a kept box for each
 * element of a large scene costs a megabyte.
 */
export function cornerBox(o: FabricObject, out: Box = { x0: 0, y0: 0, x1: 0, y1: 0 }): Box {
  const corners = o.aCoords;
  if (o.group || !corners) {
    const [a, b, c, d] = o.getCoords();
    return fill(out, a, b, c, d);
  }
  return fill(out, corners.tl, corners.tr, corners.br, corners.bl);
}

// For the tests run on every element of every render, which use the box at once.
const scratch: Box = { x0: 0, y0: 0, x1: 0, y1: 0 };

/** Whether `p` (scene units) lies more than `margin` outside the box of the element's corners. */
export function farFromCorners(o: FabricObject, p: { x: number; y: number }, margin: number): boolean {
  const b = cornerBox(o, scratch);
  return p.x < b.x0 - margin || p.x > b.x1 + margin || p.y < b.y0 - margin || p.y > b.y1 + margin;
}

/**
 * How far, in scene units, an element may paint beyond its corners' box: its stroke's miter
 * joins, a text's glyphs, and `edge` (scene units) of smoothing.
 */
export function paintReach(o: FabricObject, edge: number): number {
  const scale = Math.max(Math.abs(o.scaleX), Math.abs(o.scaleY));
  let m = edge + (o.strokeWidth || 0) * scale * Math.max(1, o.strokeMiterLimit || 1);
  if (o instanceof FabricText) m += o.fontSize * scale;
  return m;
}

/** The canvas layer's own test, exact for the outer box. */
export const layerIsOnScreen = FabricObject.prototype.isOnScreen;

export function testOnScreenByBox() {
  replaceMember('FabricObject.prototype', FabricObject.prototype, 'isOnScreen', () => function (this: FabricObject): boolean {
    const canvas = this.canvas;
    if (!canvas) return false;
    const { tl, br } = canvas.vptCoords;
    const box = cornerBox(this, scratch);
    const m = paintReach(this, 2 / (canvas.getZoom() || 1));
    return box.x1 + m >= tl.x && box.x0 - m <= br.x && box.y1 + m >= tl.y && box.y0 - m <= br.y;
  });
}
