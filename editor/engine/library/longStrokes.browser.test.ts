import { describe, expect, test } from 'vitest';
import { FabricObject, Path, StaticCanvas } from 'fabric';
import { paintElements } from '../render/fastPaint';
import { crossingPath as crossing } from '../testing/longPaths';
import { mountEngine } from '../testing/mountEngine';
import '../index';

const W = 320;
const H = 240;
type View = [number, number, number, number, number, number];
const view: View = [1.6, 0, 0, 1.6, 7.3, 5.7];
type Commands = (string | number)[][];

/**
 * `n` segments in rows of sharp zigzags that barely overlap, so that every join's corner and
 * every cut shows: lines, or quadratic or cubic curves bulging off the lines.
 */
function zigzag(n: number, kind: 'L' | 'Q' | 'C'): Commands {
  const out: Commands = [['M', 0, 0]];
  const perRow = 48;
  for (let i = 1; i <= n; i++) {
    const row = Math.floor(i / perRow);
    const x = (row % 2 ? perRow - (i % perRow) : i % perRow) * 4;
    const y = row * 11 + (i % 2) * 7;
    const [px, py] = out[out.length - 1].slice(-2) as number[];
    if (kind === 'L') out.push(['L', x, y]);
    else if (kind === 'Q') out.push(['Q', (px + x) / 2 + 1.5, (py + y) / 2 - 1.5, x, y]);
    else out.push(['C', px + 1, py - 1.5, x - 1, y + 1.5, x, y]);
  }
  return out;
}

/** `k` closed stars of `m` points each, side by side. */
function stars(k: number, m: number): Commands {
  const out: Commands = [];
  for (let s = 0; s < k; s++) {
    const cx = 22 + (s % 4) * 45;
    const cy = 22 + Math.floor(s / 4) * 45;
    for (let i = 0; i <= m; i++) {
      const a = (i / m) * Math.PI * 2;
      const r = i % 2 ? 9 : 20;
      out.push([i ? 'L' : 'M', cx + r * Math.cos(a), cy + r * Math.sin(a)]);
    }
    out.push(['Z']);
  }
  return out;
}

const path = (commands: Commands, o: Partial<Path> = {}) =>
  new Path(commands as never, { objectCaching: false, left: 4, top: 4, originX: 'left', originY: 'top', fill: '', stroke: '#1e1e1e', strokeWidth: 2, ...o });

/** How a path is drawn: by its own render, by the list draw from its record, or by its own render with one stroke call. */
type Way = 'own' | 'list' | 'whole';
const oneStroke = (FabricObject.prototype as unknown as { _renderStroke: unknown })._renderStroke;

function draw(el: Path, way: Way, v: View = view) {
  const canvas = new StaticCanvas(undefined, { width: W, height: H, renderOnAddRemove: false });
  canvas.add(el);
  el.calcTransformMatrix();
  const c = document.createElement('canvas');
  c.width = W;
  c.height = H;
  const ctx = c.getContext('2d')!;
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, W, H);
  ctx.setTransform(...v);
  if (way === 'list') paintElements(ctx, [el]);
  else if (way === 'own') el.render(ctx);
  else {
    (el as unknown as { _renderStroke: unknown })._renderStroke = oneStroke;
    el.render(ctx);
    delete (el as unknown as { _renderStroke?: unknown })._renderStroke;
  }
  canvas.remove(el);
  return ctx.getImageData(0, 0, W, H).data;
}

function differing(a: Uint8ClampedArray, b: Uint8ClampedArray) {
  let n = 0;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) n++;
  return n;
}

/**
 * How a picture on white differs from the one-call stroke's picture: the largest difference
 * on pixels white there (`extra`: paint the stroke does not reach); the pixels of solid paint
 * there (as dark as its darkest) that differ here by more than 2 levels, their count and the
 * largest difference on any of them.
 */
function compare(whole: Uint8ClampedArray, other: Uint8ClampedArray) {
  let solidLevel = 255;
  for (let i = 0; i < whole.length; i += 4) solidLevel = Math.min(solidLevel, whole[i], whole[i + 1], whole[i + 2]);
  let extra = 0;
  let solids = 0;
  let solidOff = 0;
  let solidMax = 0;
  for (let i = 0; i < whole.length; i += 4) {
    let d = 0;
    for (let k = 0; k < 3; k++) d = Math.max(d, Math.abs(whole[i + k] - other[i + k]));
    if (whole[i] === 255 && whole[i + 1] === 255 && whole[i + 2] === 255) extra = Math.max(extra, d);
    else if (Math.min(whole[i], whole[i + 1], whole[i + 2]) <= solidLevel + 1) {
      solids++;
      if (d > 2) solidOff++;
      solidMax = Math.max(solidMax, d);
    }
  }
  return { extra, solids, solidOff, solidMax };
}

/**
 * Where pieces meet or cross, edge smoothing is summed rather than taken once: an edge pixel may
 * come out darker or lighter by up to about a third; a corner left out or a stroke beyond the
 * outline shows as a pixel off by most of the paint.
 */
const EDGE_LEVELS = 120;

const cases: [string, () => Path][] = [
  ['many crossing curves, butt ends and mitred joins (a record\'s defaults)', () => path(crossing(1200))],
  ['many crossing curves, round ends and joins as the tools draw them, turned', () => path(crossing(1200), { strokeLineCap: 'round', strokeLineJoin: 'round', strokeWidth: 3, angle: 20, left: 40 })],
  ['many crossing curves at half opacity', () => path(crossing(1200), { opacity: 0.5, strokeWidth: 3 })],
  ['many crossing curves in a colour that is not opaque', () => path(crossing(1200), { stroke: 'rgba(25, 113, 194, 0.5)', strokeWidth: 3, strokeLineCap: 'round', strokeLineJoin: 'round' })],
  ['many crossing curves, filled, the stroke painted first', () => path(crossing(1200), { fill: '#ffec99', paintFirst: 'stroke', strokeLineJoin: 'bevel' })],
  ['zigzag lines with mitred corners', () => path(zigzag(1300, 'L'), { strokeMiterLimit: 10 })],
  ['zigzag quadratic curves, butt ends and bevelled joins', () => path(zigzag(1300, 'Q'), { strokeLineJoin: 'bevel', strokeWidth: 1.5 })],
  ['zigzag cubic curves, round ends and joins, faded', () => path(zigzag(1300, 'C'), { strokeLineCap: 'round', strokeLineJoin: 'round', strokeWidth: 2.5, opacity: 0.6 })],
  ['closed stars, mitred', () => path(stars(10, 130), { strokeMiterLimit: 10, strokeWidth: 2.5 })],
  ['closed stars, round', () => path(stars(10, 130), { strokeLineCap: 'round', strokeLineJoin: 'round', strokeWidth: 2.5 })],
];

describe('a long path stroked in pieces', () => {
  test.each(cases)('%s: one stroke\'s picture within edge smoothing; the list draw paints what its own render does', (_, make) => {
    const whole = draw(make(), 'whole');
    const own = draw(make(), 'own');
    expect(differing(draw(make(), 'list'), own)).toBe(0);
    const d = compare(whole, own);
    expect(d.extra).toBeLessThanOrEqual(EDGE_LEVELS);
    expect(d.solidMax).toBeLessThanOrEqual(EDGE_LEVELS);
    // Pieces of a faded stroke that cross must not darken each other: only pixels where pieces meet differ.
    expect(d.solidOff).toBeLessThanOrEqual(50 + d.solids * 0.01);
    // The picture is not empty: the comparison means something.
    expect(d.solids).toBeGreaterThan(500);
  });

  const whole: [string, () => Path][] = [
    ['square ends', () => path(zigzag(1300, 'L'), { strokeLineCap: 'square' })],
    ['round ends with mitred joins', () => path(zigzag(1300, 'C'), { strokeLineCap: 'round' })],
    ['a dash', () => path(crossing(1200), { strokeDashArray: [5, 2] })],
    ['a path of fewer segments', () => path(crossing(999), { opacity: 0.5 })],
  ];
  test.each(whole)('%s: stroked in one call, as before', (_, make) => {
    const one = draw(make(), 'whole');
    expect(differing(draw(make(), 'own'), one)).toBe(0);
    expect(differing(draw(make(), 'list'), one)).toBe(0);
  });
});

describe('a loaded long path', () => {
  test('is written back as it was read, after every way of drawing it', async () => {
    const m = mountEngine(400, 300);
    try {
      const commands = crossing(1500, 300);
      const record = { type: 'Path', originX: 'left', originY: 'top', left: 20, top: 20, stroke: 'rgba(30, 30, 30, 0.7)', strokeWidth: 2, fill: 'transparent', path: commands };
      await m.engine.loadSceneJSON(JSON.stringify({ version: '7.3.1', objects: [record] }));
      const canvas = m.engine.canvas;
      const el = canvas.getObjects()[0];
      canvas.renderAll();
      canvas.setActiveObject(el);
      canvas.renderAll();
      el.render(canvas.getContext());
      const written = JSON.parse(m.engine.serialize()) as { objects: { path: Commands }[] };
      expect(written.objects[0].path).toEqual(commands);
    } finally {
      m.unmount();
    }
  });
});
