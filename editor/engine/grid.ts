// Background colour and grid, painted on the background canvas in screen pixels.
import { CanvasEngine } from './CanvasEngine';
import { gridPositions } from './geom/grid';
import { GRID_DOT_RADIUS, gridColors, lightBackgrounds } from './tables';
import type { GridMode } from './types';

declare module './CanvasEngine' {
  interface CanvasEngine {
    setGrid(mode: GridMode, size: number): void;
    drawGrid(): void;
  }
}

const P = CanvasEngine.prototype;

/** One path of separate circles, filled once: at a step of 4 or more the dots never overlap,
 *  so this paints what one fill per dot would (up to edge smoothing). */
export function paintDotsByPath(ctx: CanvasRenderingContext2D, xs: number[], ys: number[], color: string): void {
  ctx.fillStyle = color;
  ctx.beginPath();
  for (const x of xs) {
    for (const y of ys) {
      ctx.moveTo(x + GRID_DOT_RADIUS, y);
      ctx.arc(x, y, GRID_DOT_RADIUS, 0, Math.PI * 2);
    }
  }
  ctx.fill();
}

let tileCanvas: HTMLCanvasElement | null = null;

/** Paints the dots as one tile (background and one dot) repeated over the dotted area: one small
 *  fill instead of a path of thousands of circles. Only when the step is a whole number of pixels:
 *  then every dot sits at the same sub-pixel offset, and the tile holds the pixels the path paints
 *  there (within a level or two of edge smoothing, as the path's own dots differ that much). The
 *  tile's edges lie halfway between dots, so the dots need a margin there; the filled area ends at
 *  the first and last dot's tiles, as the path leaves out a dot partly past the screen's edge.
 *  Returns false when it cannot be used; the caller then paints the path. */
export function paintDotsByTile(
  ctx: CanvasRenderingContext2D,
  xs: number[],
  ys: number[],
  step: number,
  background: string,
  color: string,
): boolean {
  if (!xs.length || !ys.length) return false;
  // Only where screen pixels are device pixels: at other scales the tile's dots were seen to differ
  // from the path's by more than edge smoothing, and the path paints there.
  const m = ctx.getTransform();
  if (m.a !== 1 || m.b !== 0 || m.c !== 0 || m.d !== 1 || m.e !== 0 || m.f !== 0) return false;
  const S = Math.round(step);
  if (Math.abs(step - S) > 1e-6 || step / 2 - GRID_DOT_RADIUS < 3) return false;
  // Tile origin: the dot lands near the tile's middle, at the sub-pixel offset it has on the screen.
  const X0 = Math.floor(xs[0]) - Math.floor(S / 2);
  const Y0 = Math.floor(ys[0]) - Math.floor(S / 2);
  tileCanvas ??= document.createElement('canvas');
  if (tileCanvas.width !== S || tileCanvas.height !== S) {
    tileCanvas.width = S;
    tileCanvas.height = S;
  }
  const t = tileCanvas.getContext('2d');
  if (!t) return false;
  t.setTransform(1, 0, 0, 1, 0, 0);
  t.clearRect(0, 0, S, S);
  t.fillStyle = background;
  t.fillRect(0, 0, S, S);
  t.setTransform(1, 0, 0, 1, -X0, -Y0);
  // With its eight neighbours (outside the tile) the dot goes through the same rasterising as in the
  // path of all dots, which keeps its edge smoothing within a level or two of that path's.
  paintDotsByPath(t, [xs[0] - step, xs[0], xs[0] + step], [ys[0] - step, ys[0], ys[0] + step], color);
  const pattern = ctx.createPattern(tileCanvas, 'repeat');
  if (!pattern) return false;
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, X0, Y0);
  ctx.imageSmoothingEnabled = false;
  ctx.fillStyle = pattern;
  ctx.fillRect(0, 0, xs.length * S, ys.length * S);
  ctx.restore();
  return true;
}

P.setGrid = function (this: CanvasEngine, mode: GridMode, size: number) {
  this.gridMode = mode;
  this.gridSize = size;
  this.drawGrid();
};

/** What each background canvas shows, as last painted: a repaint of the same is left out. */
const painted = new WeakMap<HTMLCanvasElement, string>();

P.drawGrid = function (this: CanvasEngine) {
  const ctx = this.bgCtx;
  const W = this.host.clientWidth;
  const H = this.host.clientHeight;
  const vpt = this.canvas.viewportTransform;
  const step = this.gridSize * vpt[0];
  const off = this.gridMode === 'off';
  const xs = off ? [] : gridPositions(vpt[4], step, W);
  const ys = off ? [] : gridPositions(vpt[5], step, H);
  const light = lightBackgrounds.includes(this.background);
  // A pan moves the grid, but not a plain background (no grid, or lines too close to draw):
  // repainting that on every step would only make the browser composite it again.
  const m = ctx.getTransform();
  const dots = xs.length || ys.length ? `${this.gridMode} ${light} ${xs[0]} ${ys[0]} ${xs.length} ${ys.length} ${step}` : '';
  const shows = `${this.bgEl.width} ${this.bgEl.height} ${m.a} ${m.b} ${m.c} ${m.d} ${m.e} ${m.f} ${W} ${H} ${this.bgHex()} ${dots}`;
  if (painted.get(this.bgEl) === shows) return;
  painted.set(this.bgEl, shows);
  ctx.clearRect(0, 0, W, H);
  ctx.fillStyle = this.bgHex();
  ctx.fillRect(0, 0, W, H);
  if (!dots) return;
  if (this.gridMode === 'dot') {
    const color = light ? gridColors.dot.light : gridColors.dot.dark;
    if (!paintDotsByTile(ctx, xs, ys, step, this.bgHex(), color)) paintDotsByPath(ctx, xs, ys, color);
    return;
  }
  ctx.beginPath();
  for (const x of xs) {
    const sx = Math.round(x) + 0.5;
    ctx.moveTo(sx, 0);
    ctx.lineTo(sx, H);
  }
  for (const y of ys) {
    const sy = Math.round(y) + 0.5;
    ctx.moveTo(0, sy);
    ctx.lineTo(W, sy);
  }
  ctx.lineWidth = 1;
  ctx.strokeStyle = light ? gridColors.line.light : gridColors.line.dark;
  ctx.stroke();
};
