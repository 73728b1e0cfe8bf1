import { describe, expect, test } from 'vitest';
import { ActiveSelection, Ellipse, FabricObject, Gradient, IText, Path, Rect, Shadow, StaticCanvas } from 'fabric';
import { paintElements } from './fastPaint';
import { handDrawnPolygonCommands, pathData } from '../index';

const W = 320;
const H = 240;

function surface() {
  const el = document.createElement('canvas');
  el.width = W;
  el.height = H;
  return el.getContext('2d')!;
}

/** Draws the list on a fresh surface under an odd view, either with each element's own render or the fast list draw. */
const odd: View = [1.37 * 1.25, 0, 0, 1.37 * 1.25, 13.3 * 1.25, -7.6 * 1.25];
const plain: View = [1, 0, 0, 1, 0, 0];
type View = [number, number, number, number, number, number];

function draw(objects: FabricObject[], fastDraw: boolean, alpha = 1, view: View = odd) {
  const canvas = new StaticCanvas(undefined, { width: W, height: H, renderOnAddRemove: false });
  canvas.add(...objects);
  // As on the live canvas, where each element was drawn before and keeps its own matrix.
  for (const o of objects) o.calcTransformMatrix();
  const ctx = surface();
  ctx.globalAlpha = alpha;
  ctx.setTransform(...view);
  if (fastDraw) paintElements(ctx, objects);
  else for (const o of objects) o.render(ctx);
  const after = [ctx.globalAlpha, ctx.lineWidth, ctx.fillStyle, ctx.strokeStyle, ctx.getLineDash().length, ctx.font, ...Object.values(ctx.getTransform().toJSON())];
  // A last element drawn by the layer after the list, to show the state the list leaves behind.
  new Rect({ left: 5, top: 5, width: 30, height: 20, stroke: '#000', strokeWidth: 3, fill: '' }).render(ctx);
  canvas.remove(...objects);
  return { data: ctx.getImageData(0, 0, W, H).data, after };
}

function differing(a: Uint8ClampedArray, b: Uint8ClampedArray) {
  let n = 0;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) n++;
  return n;
}

// As on the live canvas, elements have no cache of their own unless a case asks for one.
const rect = (o: Partial<Rect> = {}) => new Rect({ objectCaching: false, left: 20, top: 30, width: 60, height: 40, fill: '#3b82f6', stroke: '#e03131', strokeWidth: 3, ...o });
const ellipse = (o: Partial<Ellipse> = {}) => new Ellipse({ objectCaching: false, left: 110, top: 40, rx: 30, ry: 18, fill: '#2f9e44', stroke: '#1e1e1e', strokeWidth: 2, ...o });
const curve = (o: Partial<Path> = {}) => new Path('M 10 120 C 40 60 80 180 140 110 Q 170 90 190 130 L 200 150 Z', { objectCaching: false, fill: '', stroke: '#6741d9', strokeWidth: 4, strokeLineCap: 'round', ...o });
function handDrawn(fill: string) {
  const pts = [{ x: 150, y: 20 }, { x: 210, y: 50 }, { x: 180, y: 110 }, { x: 130, y: 80 }];
  const p = new Path(pathData(handDrawnPolygonCommands(pts, 1, 7)), { objectCaching: false, fill, stroke: '#1971c2', strokeWidth: 2 });
  p.qpSloppy = { kind: 'poly', pts, seed: 7, level: 1 } as unknown as Path['qpSloppy'];
  return p;
}
const text = (o: Partial<IText> = {}, value = 'note 12') => new IText(value, { objectCaching: false, left: 60, top: 160, fontSize: 20, fill: '#f08c00', fontFamily: 'serif', ...o });

/** The elements, made members of a multiple selection that is then moved, turned, scaled or faded. */
function selected(els: FabricObject[], change: Partial<ActiveSelection>): FabricObject[] {
  const sel = new ActiveSelection(els);
  sel.set(change);
  sel.setCoords();
  return els;
}
const selectionMix = () => [rect(), ellipse({ opacity: 0.6 }), curve({ fill: '#ffec99' }), text(), handDrawn('#fab005'), text({ top: 20, angle: 15 }, 'a\nb')];

const cases: [string, () => FabricObject[], number?, View?][] = [
  // A fill and a stroke of one outline drawn one right after the other come out a shade off.
  ['a filled, stroked, turned rectangle in a plain view', () => [rect({ left: 220, top: -40, width: 50, height: 40, originX: 'left', originY: 'top', strokeWidth: 1, angle: 28 })], 1, plain],
  ['filled and stroked rectangles of several styles', () => [
    rect(), rect({ left: 90, rx: 8, ry: 8, angle: 20 }), rect({ top: 100, scaleX: 1.5, scaleY: 0.7, flipX: true, skewX: 12 }),
    rect({ left: 150, top: 60, angle: 28, strokeWidth: 1, originX: 'left', originY: 'top' }), rect({ left: 200, top: 120, angle: 56, strokeWidth: 1 }),
    rect({ top: 150, fill: 'transparent', strokeDashArray: [6, 3], strokeLineJoin: 'round' }), rect({ left: 160, top: 150, opacity: 0.4, strokeWidth: 0 }),
  ]],
  ['ellipses, a flat one among them', () => [ellipse(), ellipse({ top: 100, angle: 33, opacity: 0.6 }), ellipse({ top: 160, ry: 0 }), ellipse({ left: 200, fill: '', paintFirst: 'stroke' })]],
  ['paths: open, closed, dashed, filled with even-odd', () => [
    curve(), curve({ angle: 28, fill: '#ffec99' }), curve({ left: 120, top: 60, fill: '#ffec99', fillRule: 'evenodd', strokeDashArray: [10, 4], strokeDashOffset: 3 }), curve({ top: 150, strokeLineJoin: 'miter', strokeMiterLimit: 10 }),
  ]],
  ['hand-drawn polygons, filled and not', () => [handDrawn('#fab005'), handDrawn('transparent'), handDrawn('')]],
  ['turned hand-drawn polygons', () => [handDrawn('#fab005'), handDrawn('')].map((p) => p.set({ angle: 35 }))],
  ['outlines only stroked or only filled, turned, scaled and dashed', () => [
    curve({ angle: 17, scaleX: 1.3, scaleY: 0.8 }), curve({ left: 90, top: 70, fill: '#ffec99', stroke: '', flipY: true }),
    curve({ top: 140, strokeDashArray: [7, 3], strokeLineJoin: 'round', skewY: 9 }), handDrawn('').set({ angle: 61, scaleX: 0.7 }),
    curve({ left: 60, top: 20, fill: '#ffec99', strokeWidth: 0, fillRule: 'evenodd', angle: 80 }),
  ]],
  ['texts between shapes, whose state must not leak', () => [rect({ strokeDashArray: [4, 4], opacity: 0.5 }), text(), curve(), text(), ellipse({ opacity: 0.3 })]],
  ['elements only the layer can draw: shadow, gradient, blending, a cache', () => [
    rect({ shadow: new Shadow({ color: '#0008', blur: 6, offsetX: 4, offsetY: 3 }) }), curve({ strokeDashArray: [3, 2] }),
    ellipse({ fill: new Gradient({ type: 'linear', coords: { x1: 0, y1: 0, x2: 60, y2: 0 }, colorStops: [{ offset: 0, color: '#f00' }, { offset: 1, color: '#00f' }] }) }),
    rect({ left: 150, globalCompositeOperation: 'multiply', fill: '#f03e3e' }), rect({ left: 200, top: 100, objectCaching: true, angle: 10 }), curve({ top: 60 }),
  ]],
  ['texts: lines, alignments, turns, sizes and faces', () => [
    text(), text({ left: 150, top: 40, angle: 30, opacity: 0.5, fontSize: 31, fill: '#1971c2' }, 'two\nlines here'),
    text({ left: 200, top: 150, textAlign: 'center', fontFamily: 'Merrowscript, cursive', fontWeight: 'bold' }, 'a\nmiddle line\nb'),
    text({ left: 120, top: 200, textAlign: 'right', fontStyle: 'italic', lineHeight: 0.8, scaleX: 1.4 }, 'right\nside'),
    text({ top: 100, fill: 'transparent' }), text({ top: 60, fill: '' }), text({ top: 220, flipY: true }, 'flipped'),
  ]],
  ['texts the layer draws: styles, lines over and under, strokes, long, right to left', () => [
    text({ styles: { 0: { 1: { fill: '#e03131', fontSize: 30 } } } }), text({ top: 40, underline: true, linethrough: true }), text({ top: 80, stroke: '#000', strokeWidth: 1 }),
    text({ left: 200, top: 20, fontSize: 9 }, Array.from({ length: 12 }, (_, i) => `line ${i}`).join('\n')), text({ top: 200, direction: 'rtl' }),
    text({ top: 120, textBackgroundColor: '#ffec99', charSpacing: 200 }), curve(), text({ left: 180, top: 220, textAlign: 'justify' }, 'wide words\nhere'),
  ]],
  // The list draw writes each element into one record of its kind: nothing of the one before may stay.
  ['each element unlike the one before it of its kind', () => [
    rect({ rx: 10, ry: 10, strokeDashArray: [5, 3], paintFirst: 'stroke', opacity: 0.6 }), rect({ left: 120, fill: '', strokeWidth: 1 }),
    text({ top: 20 }, 'three\nshort\nlines'), text({ top: 120, left: 150 }, 'one'),
    handDrawn('#fab005'), handDrawn('').set({ left: 60, top: 150 }),
    curve({ fill: '#ffec99', fillRule: 'evenodd', strokeDashArray: [8, 2] }), curve({ top: 40, stroke: '', fill: '#a5d8ff' }),
    ellipse({ paintFirst: 'stroke', strokeDashArray: [3, 3] }), ellipse({ top: 120, fill: '' }),
  ]],
  ['a list under a faded context', () => [rect({ opacity: 0.5 }), ellipse(), curve()], 0.5],
  ['members of a moved, turned and scaled selection', () => selected(selectionMix(), { left: 150, top: 90, angle: 24, scaleX: 1.3, scaleY: 0.8 })],
  ['members of a faded, flipped selection among elements of their own', () => [
    rect({ left: 200, top: 150 }), ...selected(selectionMix(), { opacity: 0.5, flipX: true, skewY: 8 }), ellipse({ left: 30, top: 200 }),
  ]],
  ['members of a faded selection under a faded context', () => selected(selectionMix(), { opacity: 0.5, angle: -12 }), 0.5],
];

describe('drawing a list of elements at once', () => {
  test.each(cases)('%s: pixel for pixel what their own render draws', (_, make, alpha = 1, view = odd) => {
    const slow = draw(make(), false, alpha, view);
    const quick = draw(make(), true, alpha, view);
    expect(differing(slow.data, quick.data)).toBe(0);
    expect(quick.after).toEqual(slow.after);
    // The picture is not empty: the comparison means something.
    expect(slow.data.some((v, i) => i % 4 === 3 && v > 0)).toBe(true);
  });

  /** The saved states a list draw takes: the layer's own render takes two or three an element. */
  function savesOf(objects: FabricObject[]) {
    const ctx = surface();
    let saves = 0;
    const save = ctx.save.bind(ctx);
    ctx.save = () => {
      saves++;
      save();
    };
    paintElements(ctx, objects);
    return saves;
  }

  test('the plain shapes take the fast way: far fewer saved states than elements', () => {
    // One for the list, and one between the fill and the stroke of each of the three that have both.
    expect(savesOf([rect(), ellipse(), text(), curve({ fill: '#ffec99' }), handDrawn(''), text({ top: 20 }, 'a\nb'), rect({ fill: '' })])).toBe(4);
    // Members of a multiple selection as well.
    expect(savesOf(selected([rect({ fill: '' }), ellipse({ fill: '' }), text(), curve(), handDrawn('')], { angle: 30 }))).toBe(1);
  });

  test('a drawing follows its element when it changes shape or place', () => {
    const r = rect();
    const p = curve();
    const t = text();
    const e = ellipse();
    const objects = [r, p, t, e];
    draw(objects, true);
    r.set({ width: 90, rx: 12, ry: 12, angle: 15 });
    p.set({ path: new Path('M 0 0 L 80 40 L 20 90 Z').path });
    p.setDimensions();
    p.set({ flipX: true, left: p.left + 9 });
    t.set({ originX: 'right', text: 'other\nwords', scaleY: 1.3 });
    e.set({ skewX: 20, strokeWidth: 6, top: e.top - 11 });
    expect(differing(draw(objects, true).data, draw(objects, false).data)).toBe(0);
  });

  // Outlines are kept between draws: each of these changes must show in the next one.
  const outlineChanges: [string, () => Path, (p: Path) => void][] = [
    ['a command of the list replaced in place', () => curve(), (p) => {
      (p.path as unknown as unknown[])[1] = ['C', 40, 60, 80, 20, 140, 110];
    }],
    ['new commands of the same length', () => curve(), (p) => {
      p.set({ path: new Path('M 10 100 C 60 20 90 200 120 90 Q 150 60 170 140 L 180 120 Z').path });
    }],
    ['the same commands at another offset', () => curve(), (p) => {
      p.pathOffset = { x: p.pathOffset.x + 7, y: p.pathOffset.y - 3 } as Path['pathOffset'];
    }],
    ['a hand-drawn polygon given other vertices', () => handDrawn('#fab005'), (p) => {
      const pts = [{ x: 140, y: 30 }, { x: 220, y: 40 }, { x: 190, y: 120 }];
      p.qpSloppy = { kind: 'poly', pts, seed: 7, level: 1 } as unknown as Path['qpSloppy'];
    }],
  ];
  test.each(outlineChanges)('a kept outline follows %s', (_, make, change) => {
    const p = make();
    const q = make();
    draw([p], true);
    change(p);
    change(q);
    const shown = draw([p], true).data;
    expect(differing(shown, draw([q], false).data)).toBe(0);
    // The change is visible at all: the comparison shows the kept outline was not reused.
    expect(differing(shown, draw([make()], false).data)).toBeGreaterThan(0);
  });
});

/** Small deterministic random numbers, for a long mixed list. */
function random(seed: number) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test('a long list of every kind, paint and placement draws as each element would', () => {
  const rnd = random(42);
  const pick = <T,>(xs: T[]) => xs[Math.floor(rnd() * xs.length)];
  const make = () => {
    const r2 = random(7);
    const p2 = <T,>(xs: T[]) => xs[Math.floor(r2() * xs.length)];
    const list: FabricObject[] = [];
    for (let i = 0; i < 240; i++) {
      const common = {
        left: r2() * W / 1.7, top: r2() * H / 1.7, angle: p2([0, 0, 15, 28, 45, 90, 137]), opacity: p2([1, 1, 0.5]),
        fill: p2(['', 'transparent', '#3b82f6', '#ffec99']), stroke: p2(['#e03131', '#1e1e1e', 'transparent']), strokeWidth: p2([0, 1, 2, 3.5]),
        strokeDashArray: p2([null, null, [5, 3]]), strokeLineJoin: p2(['miter', 'round']) as CanvasLineJoin, scaleX: p2([1, 1, 0.6]),
      };
      const k = i % 4;
      if (k === 0) list.push(rect({ ...common, width: 10 + r2() * 50, height: 10 + r2() * 40, rx: p2([0, 0, 6]), ry: p2([0, 0, 6]) }));
      else if (k === 1) list.push(ellipse({ ...common, rx: 5 + r2() * 30, ry: 5 + r2() * 20 }));
      else if (k === 2) list.push(curve({ ...common }));
      else if (i % 8 === 3) list.push(handDrawn(common.fill).set({ left: common.left, top: common.top, angle: common.angle }));
      else list.push(text({ left: common.left, top: common.top, angle: common.angle, opacity: common.opacity, fontSize: p2([12, 20, 28]), fill: p2(['#1e1e1e', '#e03131']) }, p2(['idea', 'two\nlines'])));
    }
    return list;
  };
  void pick;
  for (const view of [odd, plain]) expect(differing(draw(make(), false, 1, view).data, draw(make(), true, 1, view).data)).toBe(0);
});
