// Grid bench page: one dot-grid paint of a 1920 x 1080 screen at size 10, as the path of all dots and
// as the repeated tile, taken in turns; at a step that is not whole pixels (a zoomed view), the path
// against the dots painted into the pixels; and the engine's construction, which paints the grid.
import { CanvasEngine } from '../../editor/engine/index';
import { gridPositions } from '../../editor/engine/geom/grid';
import { paintDotsByPath, paintDotsByPixels, paintDotsByTile } from '../../editor/engine/render/grid';
import { backgroundColors, gridColors } from '../../editor/engine/core/tables';
import { quantile } from './measure';

type Figures = {
  path: number; tile: number; construct: number; repeats: number; dots: number;
  zoomedStep: number; zoomedDots: number; zoomedPath: number; zoomedPixels: number; firstPixels: number;
};

// Other bench pages declare `window.__bench` with their own figures' type.
const out = window as unknown as { __bench?: Figures | { error: string } };

const W = 1920;
const H = 1080;
const REPEATS = 40;

type Painter = (ctx: CanvasRenderingContext2D, xs: number[], ys: number[]) => void;

/** Each painter's times over `repeats` paints at the step, in turns, each at a new pan so that no
 *  paint repeats the one before; and the dots a paint has. */
function inTurns(ctx: CanvasRenderingContext2D, bg: string, step: number, repeats: number, painters: Painter[]) {
  const times = painters.map((): number[] => []);
  let dots = 0;
  for (let i = 0; i < repeats; i++) {
    const xs = gridPositions(i * 1.37, step, W);
    const ys = gridPositions(i * 2.11, step, H);
    dots = xs.length * ys.length;
    painters.forEach((paint, k) => {
      const t0 = performance.now();
      ctx.fillStyle = bg;
      ctx.fillRect(0, 0, W, H);
      paint(ctx, xs, ys);
      // Reading a pixel makes the canvas paint what it has recorded.
      ctx.getImageData(0, 0, 1, 1);
      times[k].push(performance.now() - t0);
    });
  }
  return { times, dots };
}

function run(): Figures {
  const c = document.createElement('canvas');
  c.width = W;
  c.height = H;
  const ctx = c.getContext('2d')!;
  const bg = backgroundColors.quarn;
  const color = gridColors.dot.dark;
  const byPath: Painter = (cx, xs, ys) => paintDotsByPath(cx, xs, ys, color);
  const whole = inTurns(ctx, bg, 10, REPEATS, [byPath, (cx, xs, ys) => paintDotsByTile(cx, xs, ys, 10, bg, color)]);
  const [path, tile] = whole.times;
  const dots = whole.dots;
  // Zoomed out: a step of 5.3 pixels, the most dots a view shows short of the smallest step.
  const zoomedStep = 5.3;
  const zoomed = inTurns(ctx, bg, zoomedStep, REPEATS / 4, [byPath, (cx, xs, ys) => paintDotsByPixels(cx, xs, ys, bg, color)]);
  const [zoomedPath, zoomedPixels] = zoomed.times;
  const zoomedDots = zoomed.dots;
  // The first paint into the pixels also reads each dot's placements back from the browser.
  const firstPixels = zoomedPixels[0];
  const construct: number[] = [];
  const host = document.getElementById('host')!;
  const bgEl = document.getElementById('bg') as HTMLCanvasElement;
  for (let i = 0; i < 8; i++) {
    const t0 = performance.now();
    const e = new CanvasEngine(host, bgEl);
    e.bgCtx.getImageData(0, 0, 1, 1);
    construct.push(performance.now() - t0);
    e.dispose();
    host.replaceChildren();
  }
  return {
    path: quantile(path, 0.5), tile: quantile(tile, 0.5), construct: quantile(construct, 0.5), repeats: REPEATS, dots,
    zoomedStep, zoomedDots, zoomedPath: quantile(zoomedPath, 0.5), zoomedPixels: quantile(zoomedPixels.slice(1), 0.5), firstPixels,
  };
}

try {
  out.__bench = run();
} catch (err) {
  out.__bench = { error: String(err) };
}
