// Background colour and grid, painted on the background canvas in screen pixels.
import { CanvasEngine } from '../core/CanvasEngine';
import { gridPositions } from '../geom/grid';
import { GRID_DOT_RADIUS, gridColors, lightBackgrounds } from '../core/tables';
import type { GridMode } from '../core/types';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    setGrid(mode: GridMode, size: number): void;
    drawGrid(): void;
    requestGrid(): void;
    /** The frame asked for by `requestGrid`, until it is painted. */
    gridFrame?: number;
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

/** Sub-pixel steps a dot's centre is placed at, per axis: at a sixteenth of a pixel the browser's
 *  edge smoothing of the dots was seen to differ from the path's by up to a fifth of a dot's contrast,
 *  at a sixty-fourth by a level or two (at scale 1). */
const DOT_OFFSETS = 64;

/** The pixels each placement covers, without those it leaves clear: placement k's are entries
 *  `from[k]` to `from[k + 1]` of `dx`, `dy` (from the stamp's corner) and `level` (its coverage). */
type DotStamps = {
  scale: number; reach: number; size: number; from: Uint32Array; dx: Uint8Array; dy: Uint8Array; level: Uint8Array;
  /** The most pixels any placement covers across or down. */
  span: number;
  /** For each placement down, the first and last row (from the stamp's top) that any placement across covers. */
  rowLo: Uint8Array;
  rowHi: Uint8Array;
};
let stamps: DotStamps | null = null;

/** Each dot's coverage of the pixels around it, for every sub-pixel placement at one scale: a stamp
 *  of `size` x `size` pixels starting `reach` pixels left of and above the pixel holding the centre.
 *  The stamps are read back from the browser's own painting of the dots, so that the edge smoothing
 *  is the path's (its circles are not quite round, nor symmetric). */
function dotStamps(scale: number): DotStamps | null {
  if (stamps?.scale === scale) return stamps;
  const reach = Math.ceil(GRID_DOT_RADIUS * scale);
  const size = 2 * reach + 2;
  const sheet = document.createElement('canvas');
  sheet.width = size * DOT_OFFSETS;
  sheet.height = size * DOT_OFFSETS;
  const ctx = sheet.getContext('2d');
  if (!ctx) return null;
  const xs: number[] = [];
  for (let q = 0; q < DOT_OFFSETS; q++) xs.push((q * size + reach + q / DOT_OFFSETS) / scale);
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  paintDotsByPath(ctx, xs, xs, '#ffffff');
  const alpha = ctx.getImageData(0, 0, sheet.width, sheet.height).data;
  const most = DOT_OFFSETS * DOT_OFFSETS * size * size;
  const from = new Uint32Array(DOT_OFFSETS * DOT_OFFSETS + 1);
  const dx = new Uint8Array(most);
  const dy = new Uint8Array(most);
  const level = new Uint8Array(most);
  let n = 0;
  let span = 0;
  const rowLo = new Uint8Array(DOT_OFFSETS).fill(size);
  const rowHi = new Uint8Array(DOT_OFFSETS);
  for (let qy = 0; qy < DOT_OFFSETS; qy++) {
    for (let qx = 0; qx < DOT_OFFSETS; qx++) {
      from[qy * DOT_OFFSETS + qx] = n;
      let x0 = size;
      let y0 = size;
      let x1 = -1;
      let y1 = -1;
      for (let py = 0; py < size; py++) {
        for (let px = 0; px < size; px++) {
          const a = alpha[4 * ((qy * size + py) * sheet.width + qx * size + px) + 3];
          if (!a) continue;
          x0 = Math.min(x0, px);
          y0 = Math.min(y0, py);
          x1 = Math.max(x1, px);
          y1 = Math.max(y1, py);
          dx[n] = px;
          dy[n] = py;
          level[n++] = a;
        }
      }
      span = Math.max(span, x1 - x0 + 1, y1 - y0 + 1);
      rowLo[qy] = Math.min(rowLo[qy], y0);
      rowHi[qy] = Math.max(rowHi[qy], y1);
    }
  }
  from[DOT_OFFSETS * DOT_OFFSETS] = n;
  stamps = { scale, reach, size, from, dx: dx.slice(0, n), dy: dy.slice(0, n), level: level.slice(0, n), span, rowLo, rowHi };
  return stamps;
}

let colorProbe: CanvasRenderingContext2D | null = null;

/** A CSS colour as [r, g, b, alpha 0..1], through the canvas's own parsing; null if it is not one. */
function rgbaOf(color: string): [number, number, number, number] | null {
  colorProbe ??= document.createElement('canvas').getContext('2d');
  if (!colorProbe) return null;
  colorProbe.fillStyle = '#000001';
  colorProbe.fillStyle = color;
  const s = String(colorProbe.fillStyle);
  if (s === '#000001' && color.toLowerCase() !== '#000001') return null;
  const hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(s);
  if (hex) return [parseInt(hex[1], 16), parseInt(hex[2], 16), parseInt(hex[3], 16), 1];
  const rgba = /^rgba\((\d+), (\d+), (\d+), ([\d.]+)\)$/.exec(s);
  return rgba ? [Number(rgba[1]), Number(rgba[2]), Number(rgba[3]), Number(rgba[4])] : null;
}

/** For positions along one axis, where each dot's stamp starts (`reach` pixels before the pixel
 *  holding its centre) and its placement, the nearest of the sub-pixel placements. */
function stampPlaces(positions: number[], scale: number, reach: number): [Int32Array, Int32Array] {
  const starts = new Int32Array(positions.length);
  const places = new Int32Array(positions.length);
  positions.forEach((v, i) => {
    const d = v * scale;
    const pixel = Math.floor(d);
    const q = Math.round((d - pixel) * DOT_OFFSETS);
    // Rounded up to the next pixel's first placement.
    starts[i] = (q === DOT_OFFSETS ? pixel + 1 : pixel) - reach;
    places[i] = q === DOT_OFFSETS ? 0 : q;
  });
  return [starts, places];
}

type DotImage = { image: ImageData; pixels: Uint32Array; cover: Uint8Array };
let dotImage: DotImage | null = null;
let dotImageRelease: ReturnType<typeof setTimeout> | undefined;
/** The buffers of a band of rows are kept while the view moves, and let go once it has rested a while. */
const DOT_IMAGE_KEPT_MS = 2000;
/** Rows painted at a time: a band of the screen rather than all of it keeps the buffers small. */
const DOT_BAND_ROWS = 64;

/** Paints the background and its dots straight into the canvas's pixels, a band of rows at a time:
 *  each dot's coverage comes from a stamp for its sub-pixel placement. A path of tens of thousands
 *  of small circles takes the browser's rasteriser hundreds of milliseconds (a zoomed-out view at a
 *  step that is not whole pixels); this takes a few. Only where the context is a plain scale and the
 *  background is opaque; returns false otherwise, and the caller paints the path. */
export function paintDotsByPixels(
  ctx: CanvasRenderingContext2D,
  xs: number[],
  ys: number[],
  background: string,
  color: string,
): boolean {
  const m = ctx.getTransform();
  const scale = m.a;
  if (!(scale > 0) || m.d !== scale || m.b !== 0 || m.c !== 0 || m.e !== 0 || m.f !== 0) return false;
  const bg = rgbaOf(background);
  const dot = rgbaOf(color);
  if (!bg || !dot || bg[3] !== 1) return false;
  const w = ctx.canvas.width;
  const h = ctx.canvas.height;
  if (!w || !h) return false;
  const st = dotStamps(scale);
  if (!st) return false;
  if (dotImage?.image.width !== w) {
    const image = ctx.createImageData(w, DOT_BAND_ROWS);
    dotImage = { image, pixels: new Uint32Array(image.data.buffer), cover: new Uint8Array(w * DOT_BAND_ROWS) };
  }
  const { image, pixels, cover } = dotImage;
  // The colour each coverage level gives over the background, in the pixels' own byte order.
  const shade = new Uint32Array(256);
  const bytes = new Uint8Array(shade.buffer);
  for (let c = 0; c < 256; c++) {
    const a = (dot[3] * c) / 255;
    for (let k = 0; k < 3; k++) bytes[4 * c + k] = Math.round(bg[k] + (dot[k] - bg[k]) * a);
    bytes[4 * c + 3] = 255;
  }
  const { reach, size, from, dx: sx, dy: sy, level } = st;
  // Where each column of dots lands: the pixel column its stamp starts at and its placement; and
  // each row's first pixel row and placement.
  const [lefts, across] = stampPlaces(xs, scale, reach);
  const [tops, down] = stampPlaces(ys, scale, reach);
  if (paintStrips(ctx, st, dotImage, shade, lefts, across, tops, down)) {
    releaseDotImage();
    return true;
  }
  // Each stamp pixel's offset in the band's pixels from the stamp's corner.
  const offsets = new Int32Array(sx.length);
  for (let k = 0; k < sx.length; k++) offsets[k] = sy[k] * w + sx[k];
  // Dots further apart than any one's pixels, with a pixel to spare for rounding their places, never
  // share a pixel: their coverage is written as it is rather than added to what is there.
  const apart = Math.min(xs.length > 1 ? xs[1] - xs[0] : Infinity, ys.length > 1 ? ys[1] - ys[0] : Infinity) * scale;
  const alone = st.span <= Math.floor(apart) - 1;
  let firstRow = 0;
  for (let band = 0; band < h; band += DOT_BAND_ROWS) {
    const end = Math.min(h, band + DOT_BAND_ROWS);
    pixels.fill(shade[0]);
    if (!alone) cover.fill(0);
    // Rows of dots are in order: those wholly above this band are done with.
    while (firstRow < tops.length && tops[firstRow] + size <= band) firstRow++;
    for (let r = firstRow; r < tops.length && tops[r] < end; r++) {
      const top = tops[r];
      const rowInside = top >= band && top + size <= end;
      for (let i = 0; i < lefts.length; i++) {
        const left = lefts[i];
        const q = down[r] * DOT_OFFSETS + across[i];
        const last = from[q + 1];
        if (rowInside && left >= 0 && left + size <= w) {
          const corner = (top - band) * w + left;
          if (alone) {
            for (let k = from[q]; k < last; k++) pixels[corner + offsets[k]] = shade[level[k]];
            continue;
          }
          for (let k = from[q]; k < last; k++) {
            // Where two dots meet, their coverage adds up, as in one filled path.
            const at = corner + offsets[k];
            const sum = Math.min(255, cover[at] + level[k]);
            cover[at] = sum;
            pixels[at] = shade[sum];
          }
          continue;
        }
        for (let k = from[q]; k < last; k++) {
          const row = top + sy[k];
          const col = left + sx[k];
          if (row < band || row >= end || col < 0 || col >= w) continue;
          const at = (row - band) * w + col;
          // Dots that stand alone leave the coverage as it was: nothing reads it.
          const sum = alone ? level[k] : Math.min(255, cover[at] + level[k]);
          cover[at] = sum;
          pixels[at] = shade[sum];
        }
      }
    }
    ctx.putImageData(image, 0, band, 0, 0, w, end - band);
  }
  releaseDotImage();
  return true;
}

function releaseDotImage() {
  clearTimeout(dotImageRelease);
  dotImageRelease = setTimeout(() => (dotImage = null), DOT_IMAGE_KEPT_MS);
}

/**
 * The strips of the last paint, by placement down, each of its covered rows of the whole width,
 * and the paint they were made for. A gesture paints every frame: once it has rested a moment they go.
 */
let strips: (Uint32Array | undefined)[] = [];
const made = new Uint32Array(DOT_OFFSETS);
let stripsRelease: ReturnType<typeof setTimeout> | undefined;
const STRIPS_KEPT_MS = 500;
/** Counts the paints, so that a strip made for an earlier one is known to be stale. */
let paintCount = 0;

/**
 * Paints the dots as strips when no two rows of dots cover one pixel row: every dot of a row has
 * the same placement down, so the row's pixels, across its covered rows and the whole width, are
 * the same wherever that placement recurs. Each strip is worked out once (its dots' coverage
 * added up where they meet, as in one filled path) and copied where each row of dots lies, over
 * the background. False, painting nothing, where rows of dots cover a pixel row together.
 */
function paintStrips(
  ctx: CanvasRenderingContext2D, st: DotStamps, img: DotImage, shade: Uint32Array,
  lefts: Int32Array, across: Int32Array, tops: Int32Array, down: Int32Array,
): boolean {
  const { rowLo, rowHi, from, dx, dy, level } = st;
  for (let r = 1; r < tops.length; r++) if (tops[r - 1] + rowHi[down[r - 1]] >= tops[r] + rowLo[down[r]]) return false;
  const { image, pixels } = img;
  const w = image.width;
  const h = ctx.canvas.height;
  const count = ++paintCount;
  // Coverage of one strip's pixels while it is made.
  const sum = new Uint16Array(st.size * w);
  const stripOf = (qy: number) => {
    const rows = rowHi[qy] - rowLo[qy] + 1;
    let strip = strips[qy];
    if (made[qy] === count && strip) return strip;
    made[qy] = count;
    if (strip?.length !== rows * w) strip = strips[qy] = new Uint32Array(rows * w);
    const lo = rowLo[qy];
    sum.fill(0, 0, rows * w);
    for (let c = 0; c < lefts.length; c++) {
      const left = lefts[c];
      const q = qy * DOT_OFFSETS + across[c];
      for (let k = from[q]; k < from[q + 1]; k++) {
        const col = left + dx[k];
        if (col >= 0 && col < w) sum[(dy[k] - lo) * w + col] += level[k];
      }
    }
    for (let i = 0; i < rows * w; i++) strip[i] = shade[Math.min(255, sum[i])];
    return strip;
  };
  let firstRow = 0;
  for (let band = 0; band < h; band += DOT_BAND_ROWS) {
    const end = Math.min(h, band + DOT_BAND_ROWS);
    pixels.fill(shade[0]);
    while (firstRow < tops.length && tops[firstRow] + rowHi[down[firstRow]] < band) firstRow++;
    for (let r = firstRow; r < tops.length && tops[r] + rowLo[down[r]] < end; r++) {
      const qy = down[r];
      const strip = stripOf(qy);
      const top = tops[r] + rowLo[qy];
      const rows = rowHi[qy] - rowLo[qy] + 1;
      for (let j = Math.max(0, band - top); j < rows && top + j < end; j++) {
        pixels.set(strip.subarray(j * w, (j + 1) * w), (top + j - band) * w);
      }
    }
    ctx.putImageData(image, 0, band, 0, 0, w, end - band);
  }
  clearTimeout(stripsRelease);
  stripsRelease = setTimeout(() => (strips = []), STRIPS_KEPT_MS);
  return true;
}

P.setGrid = function (this: CanvasEngine, mode: GridMode, size: number) {
  this.gridMode = mode;
  this.gridSize = size;
  this.drawGrid();
};

/** Paints the grid at the next frame, once however often it is asked for before then: a wheel,
 *  a pinch or a drag may move the view several times a frame, and only the last view is seen. */
P.requestGrid = function (this: CanvasEngine) {
  if (this.gridFrame !== undefined || this.listenerAbort.signal.aborted) return;
  this.gridFrame = requestAnimationFrame(() => {
    this.gridFrame = undefined;
    if (!this.listenerAbort.signal.aborted) this.drawGrid();
  });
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
  // A plain colour is shown by the host's own style, and the canvas made transparent: the browser
  // then has one view-sized surface fewer to copy and blend on every frame that shows anything new.
  this.bgEl.style.opacity = dots ? '' : '0';
  this.host.style.backgroundColor = dots ? '' : this.bgHex();
  if (!dots) return;
  if (this.gridMode === 'dot') {
    const color = light ? gridColors.dot.light : gridColors.dot.dark;
    if (!paintDotsByTile(ctx, xs, ys, step, this.bgHex(), color) && !paintDotsByPixels(ctx, xs, ys, this.bgHex(), color)) {
      paintDotsByPath(ctx, xs, ys, color);
    }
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
