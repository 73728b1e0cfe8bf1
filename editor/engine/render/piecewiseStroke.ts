// A long path's stroke painted in pieces (cut as geom/strokePieces.ts cuts them), wherever the
// path is drawn: by the fast element drawing, by the band workers, and by the canvas layer itself.
import { LONG_PATH_SEGMENTS, cuttable, segmentCount, strokePieces, type PathPiece } from '../geom/strokePieces';
import { tracePath } from './tracePath';

type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/** Pieces of the last paths stroked in pieces, by the numbers they were cut from. */
const cutPaths = new WeakMap<readonly number[], { letters: string; cap: string; join: string; pieces: PathPiece[] | null }>();

function piecesOf(letters: string, v: readonly number[], cap: string, join: string): PathPiece[] | null {
  if (segmentCount(letters) < LONG_PATH_SEGMENTS || !cuttable(cap, join)) return null;
  const kept = cutPaths.get(v);
  if (kept && kept.letters === letters && kept.cap === cap && kept.join === join) return kept.pieces;
  const pieces = strokePieces(letters, v, cap, join);
  cutPaths.set(v, { letters, cap, join, pieces });
  return pieces;
}

const noShadow = 'rgba(0, 0, 0, 0)';
/** The largest layer a faded long stroke is painted on (128 MB); a larger one is stroked in one call. */
const LAYER_PIXELS = 2 ** 25;

/**
 * Strokes a long path in pieces (geom/strokePieces.ts) with the paint the context holds, where
 * that paints what one stroke would: a colour, no dash, no shadow. Where the pieces would paint
 * over each other (a colour or opacity that is not opaque, or another blending), they are
 * stroked opaque on a layer of the path's own pixels, which is then coloured and put down once.
 * False when the path is to be stroked in one call; the context's path is left as the last
 * piece's.
 */
export function strokeInPieces(ctx: Context2D, letters: string, v: readonly number[], l: number, t: number): boolean {
  if (letters.length < LONG_PATH_SEGMENTS) return false;
  const pieces = piecesOf(letters, v, ctx.lineCap, ctx.lineJoin);
  const paint = ctx.strokeStyle;
  if (!pieces || typeof paint !== 'string' || ctx.getLineDash().length || ctx.shadowColor !== noShadow) return false;
  const once = ctx.globalAlpha === 1 && ctx.globalCompositeOperation === 'source-over' && paint[0] === '#';
  if (once) {
    for (const p of pieces) {
      ctx.beginPath();
      tracePath(ctx, p.letters, p.numbers, l, t);
      ctx.stroke();
    }
    return true;
  }
  if (typeof OffscreenCanvas === 'undefined') return false;
  const m = ctx.getTransform();
  const area = deviceArea(v, l, t, m, ctx.lineWidth / 2 * (ctx.lineJoin === 'miter' ? Math.max(1, ctx.miterLimit) : 1), ctx.canvas.width, ctx.canvas.height);
  if (!area) return true;
  const [x0, y0, w, h] = area;
  // A layer beyond this many pixels might not get its memory, and would then paint nothing.
  if (w * h > LAYER_PIXELS) return false;
  const layer = new OffscreenCanvas(w, h).getContext('2d');
  if (!layer) return false;
  layer.setTransform(m.a, m.b, m.c, m.d, m.e - x0, m.f - y0);
  layer.lineWidth = ctx.lineWidth;
  layer.lineCap = ctx.lineCap;
  layer.lineJoin = ctx.lineJoin;
  layer.miterLimit = ctx.miterLimit;
  layer.strokeStyle = '#000000';
  for (const p of pieces) {
    layer.beginPath();
    tracePath(layer, p.letters, p.numbers, l, t);
    layer.stroke();
  }
  layer.setTransform(1, 0, 0, 1, 0, 0);
  layer.globalCompositeOperation = 'source-in';
  layer.fillStyle = paint;
  layer.fillRect(0, 0, w, h);
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(layer.canvas, x0, y0);
  ctx.restore();
  return true;
}

/**
 * The whole device pixels (x, y, width, height) within the surface that a stroke of the path
 * may touch: its points' box grown by `reach` in its own units, under the transform. Null when
 * none.
 */
function deviceArea(v: readonly number[], l: number, t: number, m: DOMMatrix, reach: number, W: number, H: number): [number, number, number, number] | null {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let i = 0; i < v.length; i += 2) {
    x0 = Math.min(x0, v[i]);
    x1 = Math.max(x1, v[i]);
    y0 = Math.min(y0, v[i + 1]);
    y1 = Math.max(y1, v[i + 1]);
  }
  if (!(x1 >= x0 && y1 >= y0)) return null;
  x0 += l - reach;
  x1 += l + reach;
  y0 += t - reach;
  y1 += t + reach;
  let dx0 = Infinity;
  let dy0 = Infinity;
  let dx1 = -Infinity;
  let dy1 = -Infinity;
  for (const [x, y] of [[x0, y0], [x1, y0], [x0, y1], [x1, y1]]) {
    const px = m.a * x + m.c * y + m.e;
    const py = m.b * x + m.d * y + m.f;
    dx0 = Math.min(dx0, px);
    dx1 = Math.max(dx1, px);
    dy0 = Math.min(dy0, py);
    dy1 = Math.max(dy1, py);
  }
  // A pixel of edge smoothing on every side.
  const ax = Math.max(0, Math.floor(dx0) - 1);
  const ay = Math.max(0, Math.floor(dy0) - 1);
  const bx = Math.min(W, Math.ceil(dx1) + 1);
  const by = Math.min(H, Math.ceil(dy1) + 1);
  return bx > ax && by > ay ? [ax, ay, bx - ax, by - ay] : null;
}
