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

P.setGrid = function (this: CanvasEngine, mode: GridMode, size: number) {
  this.gridMode = mode;
  this.gridSize = size;
  this.drawGrid();
};

P.drawGrid = function (this: CanvasEngine) {
  const ctx = this.bgCtx;
  const W = this.host.clientWidth;
  const H = this.host.clientHeight;
  ctx.clearRect(0, 0, W, H);
  ctx.fillStyle = this.bgHex();
  ctx.fillRect(0, 0, W, H);
  if (this.gridMode === 'off') return;
  const vpt = this.canvas.viewportTransform;
  const step = this.gridSize * vpt[0];
  const xs = gridPositions(vpt[4], step, W);
  const ys = gridPositions(vpt[5], step, H);
  if (!xs.length && !ys.length) return;
  const light = lightBackgrounds.includes(this.background);
  if (this.gridMode === 'dot') {
    // One path of separate circles, filled once: at a step of 4 or more the dots never overlap,
    // so this paints what one fill per dot would (up to edge smoothing) at a fraction of the cost.
    ctx.fillStyle = light ? gridColors.dot.light : gridColors.dot.dark;
    ctx.beginPath();
    for (const x of xs) {
      for (const y of ys) {
        ctx.moveTo(x + GRID_DOT_RADIUS, y);
        ctx.arc(x, y, GRID_DOT_RADIUS, 0, Math.PI * 2);
      }
    }
    ctx.fill();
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
