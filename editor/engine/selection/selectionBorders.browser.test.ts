import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ActiveSelection, Group, IText, Polyline, Rect, type FabricObject } from 'fabric';
import { librarySelectionControls } from './largeSelection';
import { mountEngine, type Mounted } from '../testing/mountEngine';

let m: Mounted;
let sel: ActiveSelection;
let els: FabricObject[];

type Controls = { _renderControls(ctx: CanvasRenderingContext2D, style?: object): void };
const ownControls = (Rect.prototype as unknown as Controls)._renderControls;

/** One element of each way a member's border is placed or styled, on a grid; some overlap their neighbours. */
const variants: ((x: number, y: number) => FabricObject)[] = [
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, stroke: '#222', strokeWidth: 2 }),
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, angle: 33, strokeWidth: 1 }),
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, scaleX: 1.7, scaleY: 0.6 }),
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, flipX: true, angle: 12 }),
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, skewX: 20, skewY: 8 }),
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, strokeUniform: true, strokeWidth: 6, scaleX: 2 }),
  (x, y) => new Polyline([{ x: 0, y: 0 }, { x: 25, y: 18 }, { x: 40, y: 2 }], { left: x, top: y, stroke: '#06c', strokeWidth: 5, fill: '', exactBoundingBox: true }),
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, padding: 6 }),
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, borderDashArray: [4, 3] }),
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, borderColor: '#e03131' }),
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, hasBorders: false }),
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, borderScaleFactor: 3 }),
  (x, y) => new Rect({ left: x, top: y, width: 30, height: 20, borderScaleFactor: 0 }),
  (x, y) => new IText('word', { left: x, top: y, fontSize: 16 }),
  (x, y) => new Group([new Rect({ left: 0, top: 0, width: 10, height: 10 }), new Rect({ left: 14, top: 6, width: 10, height: 10, angle: 20 })], { left: x, top: y }),
  (x, y) => new Rect({ left: x - 22, top: y + 4, width: 40, height: 14, angle: -8 }),
  (x, y) => {
    // A member drawn its own way: the drawing around it must leave it the context as the library does.
    const r = new Rect({ left: x, top: y, width: 24, height: 24, borderColor: 'not a colour' }) as Rect & Controls;
    r._renderControls = function (this: Rect, ctx: CanvasRenderingContext2D, style?: object) {
      ownControls.call(this, ctx, style);
      ctx.fillStyle = '#2f9e44';
      ctx.fillRect(this.left - 3, this.top - 3, 6, 6);
    };
    return r;
  },
];

beforeEach(() => {
  m = mountEngine(700, 500);
  const canvas = m.engine.canvas;
  els = [];
  for (let i = 0; i < 9 * variants.length; i++) {
    els.push(variants[i % variants.length](40 + (i % 12) * 52, 30 + Math.floor(i / 12) * 34));
  }
  canvas.add(...els);
  sel = new ActiveSelection(els, { canvas });
  canvas.setActiveObject(sel);
});
afterEach(() => m.unmount());

/** The selection's borders and handles drawn by `draw` on a fresh context of the canvas's size, under `base`. */
function pixels(draw: (ctx: CanvasRenderingContext2D) => void, base: number[] = [1, 0, 0, 1, 0, 0]): Uint8ClampedArray {
  const c = document.createElement('canvas');
  c.width = 700;
  c.height = 500;
  const ctx = c.getContext('2d')!;
  ctx.setTransform(base[0], base[1], base[2], base[3], base[4], base[5]);
  draw(ctx);
  return ctx.getImageData(0, 0, c.width, c.height).data;
}

const drawnHere = (base?: number[]) => pixels((ctx) => (sel as unknown as Controls)._renderControls(ctx), base);
const drawnByLibrary = (base?: number[]) => pixels((ctx) => librarySelectionControls.call(sel as never, ctx), base);

function differing(a: Uint8ClampedArray, b: Uint8ClampedArray): number {
  let n = 0;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) n++;
  return n;
}

describe('the borders of a large multiple selection', () => {
  // Each change comes after a first frame, whose kept border places it must not reuse wrongly.
  const cases: [string, () => void, number[]?][] = [
    ['as selected', () => {}],
    ['on a context at twice the pixels', () => {}, [2, 0, 0, 2, 0, 0]],
    ['zoomed out at a fractional pan', () => m.engine.canvas.setViewportTransform([0.37, 0, 0, 0.37, 13.3, -7.9])],
    ['after a pan by whole and by part pixels', () => m.engine.canvas.setViewportTransform([1, 0, 0, 1, -41, 17.25])],
    ['after a zoom in', () => m.engine.canvas.setViewportTransform([2.5, 0, 0, 2.5, -300, -120])],
    ['with the selection dragged', () => sel.set({ left: sel.left + 17.5, top: sel.top - 9 })],
    ['with the selection turned and scaled', () => sel.set({ angle: 25, scaleX: 1.3, scaleY: 0.8 })],
    ['while the selection moves', () => (sel.isMoving = true)],
    ['with members moved, turned and resized', () => {
      els[0].set({ left: els[0].left + 40, angle: 10 });
      els[5].set({ scaleX: 0.5, strokeWidth: 2 });
      els[13].set({ fontSize: 30 });
    }],
    ['with a member no longer drawing its border', () => els[2].set({ hasBorders: false })],
    ['with a member restyled directly', () => {
      els[1].borderColor = '#6741d9';
      els[3].borderDashArray = [2, 2];
      els[4].padding = 4;
    }],
  ];
  it.each(cases)('are drawn as the library draws them, %s', (_, change, base) => {
    drawnHere(base);
    change();
    const here = drawnHere(base);
    const library = drawnByLibrary(base);
    expect(here.some((v) => v !== 0)).toBe(true);
    expect(differing(here, library)).toBe(0);
  });
});
