// The dot grid painted from one repeated tile must show the same pixels as the path of all dots.
import { afterEach, describe, expect, it } from 'vitest';
import { gridPositions } from '../geom/grid';
import { paintDotsByPath, paintDotsByPixels, paintDotsByTile } from './grid';
import { backgroundColors, gridColors, lightBackgrounds } from '../core/tables';
import { mountEngine, type Mounted } from '../testing/mountEngine';

const W = 333;
const H = 211;

/** A canvas of W x H screen pixels at scale r, filled with the background, then dotted by `paint`. */
function painted(r: number, bg: string, paint: (ctx: CanvasRenderingContext2D) => void) {
  const c = document.createElement('canvas');
  c.width = Math.round(W * r);
  c.height = Math.round(H * r);
  const ctx = c.getContext('2d')!;
  ctx.setTransform(r, 0, 0, r, 0, 0);
  ctx.fillStyle = bg;
  ctx.fillRect(0, 0, W, H);
  paint(ctx);
  return ctx.getImageData(0, 0, c.width, c.height).data;
}

/** Pixels where the two paintings differ by more than a few levels (a dot moved, missing or added
 *  shows as a far larger difference). The path's own dots differ from one another by a level or
 *  two at their edges (float positions), so an exact match is not the test. */
function differing(a: Uint8ClampedArray, b: Uint8ClampedArray) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) {
    for (let c = 0; c < 4; c++) {
      if (Math.abs(a[i + c] - b[i + c]) > 4) {
        n++;
        break;
      }
    }
  }
  return n;
}

/** The largest difference of a colour level between two paintings, over the pixels the background
 *  covers whole (at a scale that is not whole, the last row and column are covered in part). */
function largestDifference(a: Uint8ClampedArray, b: Uint8ClampedArray, r: number) {
  const w = Math.round(W * r);
  let most = 0;
  for (let y = 0; y < Math.floor(H * r); y++) {
    for (let x = 0; x < Math.floor(W * r); x++) {
      for (let c = 0; c < 3; c++) most = Math.max(most, Math.abs(a[4 * (y * w + x) + c] - b[4 * (y * w + x) + c]));
    }
  }
  return most;
}

/** Each background with its dots' colour. */
const bgs: [string, string][] = [
  [backgroundColors.quarn, gridColors.dot.dark],
  ['#ffffff', gridColors.dot.light],
];

describe('dots painted from one tile', () => {
  // [scale, step, pan x, pan y, tile used]
  const cases: [number, number, number, number, boolean][] = [
    [1, 10, 0, 0, true],
    [1, 10, 3.3, 7.75, true],
    [1, 10, -12.6, 4.45, true],
    [1, 10, 9.5, 9.9, true], // a dot just left of the edge would show in part: the path leaves it out
    [1, 20, 17.2, -3.1, true],
    [1, 50, 0.5, 49.7, true],
    [2, 10, 1.25, 6.6, false], // other scales: the path paints
    [1.5, 10, 2.2, 8.8, false],
    [1, 9, 0.3, 0.6, true], // the narrowest margin the tile allows at scale 1
    [1, 8, 0.3, 0.6, false], // too narrow a margin between dots: the path paints
    [1, 12.5, 3, 4, false], // not a whole number of pixels
  ];
  it.each(cases)('scale %s, step %s, pan %s,%s (tile: %s)', (r, step, px, py, tile) => {
    const xs = gridPositions(px, step, W);
    const ys = gridPositions(py, step, H);
    for (const [bg, color] of bgs) {
      const byPath = painted(r, bg, (ctx) => paintDotsByPath(ctx, xs, ys, color));
      let used = false;
      const byTile = painted(r, bg, (ctx) => {
        used = paintDotsByTile(ctx, xs, ys, step, bg, color);
        if (!used) paintDotsByPath(ctx, xs, ys, color);
      });
      expect(used).toBe(tile);
      expect(differing(byTile, byPath)).toBe(0);
    }
  });

  it('leaves a context under a rotation to the path', () => {
    const c = document.createElement('canvas').getContext('2d')!;
    c.setTransform(0, 1, -1, 0, 0, 0);
    expect(paintDotsByTile(c, [5], [5], 10, '#000000', '#ffffff')).toBe(false);
  });
});

describe('dots painted into the pixels', () => {
  // [scale, step, pan x, pan y]: steps that are not whole pixels (a zoomed view), the smallest step
  // drawn, and other scales.
  const cases: [number, number, number, number][] = [
    [1, 4, 0.3, 0.6],
    [1, 5.3, 2.71, 1.13],
    [1, 7.5, -3.2, 4.45],
    [1, 12.5, 3, 4],
    [1, 10, 9.5, 9.9],
    [2, 4.4, 1.25, 6.6],
    [1.5, 6.1, 2.2, 8.8],
    [1.25, 9.7, 0.05, 0.95],
  ];
  // The browser's own dots differ from one another at their edges (sub-pixel placement, and at
  // scale 2 by up to 10 levels); a dot moved by a pixel, missing or added differs by 18 or more.
  it.each(cases)('scale %s, step %s, pan %s,%s', (r, step, px, py) => {
    const xs = gridPositions(px, step, W);
    const ys = gridPositions(py, step, H);
    for (const [bg, color] of bgs) {
      const byPath = painted(r, bg, (ctx) => paintDotsByPath(ctx, xs, ys, color));
      let used = false;
      const byPixels = painted(r, bg, (ctx) => {
        used = paintDotsByPixels(ctx, xs, ys, bg, color);
      });
      expect(used).toBe(true);
      expect(largestDifference(byPixels, byPath, r)).toBeLessThanOrEqual(10);
      // And against the same dots a pixel further right: the measure sees a moved dot.
      const moved = painted(r, bg, (ctx) => paintDotsByPixels(ctx, gridPositions(px + 1 / r, step, W), ys, bg, color));
      expect(largestDifference(moved, byPath, r)).toBeGreaterThan(10);
    }
  });

  // White dots on black: each pixel's red level is the dots' coverage of it, up to the whole.
  const coverage = (r: number, w: number, h: number, xs: number[], ys: number[]) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const ctx = c.getContext('2d')!;
    ctx.setTransform(r, 0, 0, r, 0, 0);
    expect(paintDotsByPixels(ctx, xs, ys, '#000000', '#ffffff')).toBe(true);
    const px = ctx.getImageData(0, 0, w, h).data;
    return Uint8Array.from({ length: w * h }, (_, i) => px[4 * i]);
  };

  // [scale, step, pan x, pan y]: dots apart, dots closer than the grid ever draws them (they meet),
  // and dots cut by every edge.
  const sums: [number, number, number, number][] = [[1, 4, 0.3, 0.6], [1, 4.37, 1.9, 3.05], [1, 5.3, 2.71, 1.13], [1, 9.7, 0.05, 8.95], [2, 4.4, 1.25, 6.6], [1.5, 4.1, 3.7, 0.2], [1, 2.3, 0.4, 1.7], [1, 3.5, 0.2, 0.9], [1, 3.05, 1.3, 0.45], [2, 1.9, 0.15, 0.8]];
  const along = (pan: number, step: number, extent: number) => Array.from({ length: Math.ceil((extent - pan) / step) }, (_, i) => pan + i * step);
  it.each(sums)('scale %s, step %s, pan %s,%s: each pixel holds the coverage of every dot over it, added up', (r, step, px, py) => {
    const [w, h] = [61, 47];
    const xs = along(px, step, w / r);
    const ys = along(py, step, h / r);
    const sum = new Uint16Array(w * h);
    const dots = new Uint8Array(w * h);
    for (const x of xs) {
      for (const y of ys) {
        coverage(r, w, h, [x], [y]).forEach((v, i) => {
          sum[i] += v;
          if (v) dots[i]++;
        });
      }
    }
    const whole = coverage(r, w, h, xs, ys);
    let off = 0;
    for (let i = 0; i < sum.length; i++) if (whole[i] !== Math.min(255, sum[i])) off++;
    expect(off).toBe(0);
    // Dots closer than their width meet: there the sum is of more than one.
    expect(dots.some((n) => n > 1)).toBe(step < 4);
  });

  it('leaves a rotated context, a see-through background and a colour it cannot read to the path', () => {
    const c = document.createElement('canvas').getContext('2d')!;
    expect(paintDotsByPixels(c, [5], [5], 'rgba(0,0,0,0.5)', '#ffffff')).toBe(false);
    expect(paintDotsByPixels(c, [5], [5], '#000000', 'no colour')).toBe(false);
    c.setTransform(0, 1, -1, 0, 0, 0);
    expect(paintDotsByPixels(c, [5], [5], '#000000', '#ffffff')).toBe(false);
  });
});

describe("the engine's grid", () => {
  let m: Mounted | null = null;
  afterEach(() => {
    m?.unmount();
    m = null;
  });

  it('shows what the path of all dots shows, at start, after a pan and zoomed out', () => {
    m = mountEngine(W, H);
    const e = m.engine;
    const bgPixels = () => m!.bg.getContext('2d')!.getImageData(0, 0, m!.bg.width, m!.bg.height).data;
    const expected = () => {
      const vpt = e.canvas.viewportTransform;
      const step = e.gridSize * vpt[0];
      const r = window.devicePixelRatio || 1;
      return painted(r, e.bgHex(), (ctx) =>
        paintDotsByPath(ctx, gridPositions(vpt[4], step, W), gridPositions(vpt[5], step, H), lightBackgrounds.includes(e.background) ? gridColors.dot.light : gridColors.dot.dark),
      );
    };
    expect(e.gridMode).toBe('dot');
    expect(differing(bgPixels(), expected())).toBe(0);
    const vpt = e.canvas.viewportTransform;
    vpt[4] += 13.4;
    vpt[5] -= 7.2;
    e.canvas.setViewportTransform(vpt);
    e.drawGrid();
    expect(differing(bgPixels(), expected())).toBe(0);
    // Zoomed out to a step that is not whole pixels: the dots are painted into the pixels.
    e.canvas.setViewportTransform([0.53, 0, 0, 0.53, 2.2, -1.7]);
    e.drawGrid();
    expect(largestDifference(bgPixels(), expected(), window.devicePixelRatio || 1)).toBeLessThanOrEqual(10);
  });
});

describe('the background between paints', () => {
  const mounted: Mounted[] = [];
  afterEach(() => mounted.splice(0).forEach((x) => x.unmount()));
  const mount = (w = W, h = H) => {
    const x = mountEngine(w, h);
    mounted.push(x);
    return x;
  };
  const bgPixels = (x: Mounted) => x.bg.getContext('2d')!.getImageData(0, 0, x.bg.width, x.bg.height).data;
  /** The same view painted on a fresh engine. */
  function fresh(x: Mounted) {
    const e = x.engine;
    const y = mount(x.host.clientWidth, x.host.clientHeight);
    y.engine.setBackground(e.background);
    y.engine.setGrid(e.gridMode, e.gridSize);
    y.engine.canvas.setViewportTransform([...e.canvas.viewportTransform] as typeof e.canvas.viewportTransform);
    y.engine.drawGrid();
    return bgPixels(y);
  }
  const pan = (e: Mounted['engine'], dx: number, dy: number) => {
    const v = [...e.canvas.viewportTransform] as typeof e.canvas.viewportTransform;
    v[4] += dx;
    v[5] += dy;
    e.canvas.setViewportTransform(v);
    e.drawGrid();
  };
  const zoomOut = (e: Mounted['engine']) => {
    e.canvas.setViewportTransform([0.2, 0, 0, 0.2, 3, 5]);
    e.drawGrid();
  };
  // Each step, then whether the background was painted again.
  const steps: [string, (x: Mounted) => void, boolean][] = [
    ['a pan with dots in view', (x) => pan(x.engine, 13.4, -7.2), true],
    ['zooming out past the last dots', (x) => zoomOut(x.engine), true],
    ['a pan with no dots in view', (x) => pan(x.engine, 6, 0), false],
    ['another pan with no dots in view', (x) => pan(x.engine, -6, 4), false],
    ['a line grid, zoomed out', (x) => x.engine.setGrid('line', 10), false],
    ['a line grid at a drawable step', (x) => x.engine.setGrid('line', 40), true],
    ['a pan of the line grid', (x) => pan(x.engine, 9, 9), true],
    ['another background', (x) => x.engine.setBackground('white'), true],
    ['the grid off', (x) => x.engine.setGrid('off', 40), true],
    ['a pan with the grid off', (x) => pan(x.engine, 30, 0), false],
    ['a resize to the same size', (x) => x.engine.resize(), false],
    ['a resize to another size', (x) => {
      x.host.style.width = `${W - 20}px`;
      x.engine.resize();
    }, true],
  ];
  /** Whether the background shows a grid at the engine's view: a pixel other than the background's colour. */
  const dotsOrLines = (x: Mounted) => {
    const px = bgPixels(x);
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(x.engine.bgHex().slice(i, i + 2), 16));
    for (let i = 0; i < px.length; i += 4) if (px[i] !== r || px[i + 1] !== g || px[i + 2] !== b) return true;
    return false;
  };
  const toHex = (rgb: string) => '#' + (rgb.match(/\d+/g) ?? []).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, '0')).join('');
  it('shows what a fresh paint shows after every step, and paints again only when that changed', () => {
    const x = mount();
    const ctx = x.engine.bgCtx;
    const fill = ctx.fillRect.bind(ctx);
    let fills = 0;
    ctx.fillRect = (...a: Parameters<typeof ctx.fillRect>) => {
      fills++;
      fill(...a);
    };
    for (const [name, step, repaints] of steps) {
      fills = 0;
      step(x);
      expect(fills > 0, name).toBe(repaints);
      // With nothing drawn over it, the colour is the host's, over a transparent canvas.
      const plain = !dotsOrLines(x);
      expect(x.bg.style.opacity, name).toBe(plain ? '0' : '');
      expect(x.host.style.backgroundColor ? toHex(x.host.style.backgroundColor) : '', name).toBe(plain ? x.engine.bgHex() : '');
      const shown = bgPixels(x);
      const reference = fresh(x);
      expect(shown.length, name).toBe(reference.length);
      expect(differing(shown, reference), name).toBe(0);
    }
  });

  it('paints once a frame however often the wheel turns in it, and not after the engine is gone', async () => {
    const x = mount();
    const e = x.engine;
    const ctx = e.bgCtx;
    const fill = ctx.fillRect.bind(ctx);
    let fills = 0;
    ctx.fillRect = (...a: Parameters<typeof ctx.fillRect>) => {
      fills++;
      fill(...a);
    };
    const r = e.canvas.upperCanvasEl.getBoundingClientRect();
    const turn = (deltaY: number) => e.onWheel(new WheelEvent('wheel', { deltaY, clientX: r.left + 50, clientY: r.top + 40, cancelable: true }));
    for (const d of [-30, -30, 45]) turn(d);
    expect(fills).toBe(0);
    await new Promise((done) => requestAnimationFrame(done));
    expect(fills).toBe(1);
    expect(differing(bgPixels(x), fresh(x))).toBe(0);
    turn(-30);
    e.dispose();
    await new Promise((done) => requestAnimationFrame(done));
    expect(fills).toBe(1);
  });
});
