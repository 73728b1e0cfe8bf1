import { afterEach, expect, test } from 'vitest';
import { Ellipse, IText, Path, Rect, type FabricObject } from 'fabric';
import { mountEngine, type Mounted } from '../engine/testing/mountEngine';
import { contentBounds } from './canvasRegions';
import { renderRegionCanvas, withBackground } from './render';

let m: Mounted;
afterEach(() => m?.unmount());

test('the picture at 2x is, pixel for pixel, what each element draws by its own render', () => {
  m = mountEngine(400, 300);
  const e = m.engine;
  e.style = { ...e.style, sloppiness: 1, strokeWidth: 2 };
  const tools = ['rect', 'circle', 'diamond'] as const;
  for (let i = 0; i < 24; i++) {
    const x = (i % 6) * 55;
    const y = Math.floor(i / 6) * 45;
    let o: FabricObject;
    if (i % 4 === 3) {
      o = [
        () => new Rect({ left: x, top: y, width: 40, height: 30, fill: '#3b82f6', stroke: '#e03131', strokeWidth: 1, angle: 28 }),
        () => new Ellipse({ left: x, top: y, rx: 18, ry: 12, fill: '#2f9e44', stroke: '#1e1e1e', strokeWidth: 2, opacity: 0.6 }),
        () => new Path(`M ${x} ${y} C ${x + 10} ${y + 40} ${x + 30} ${y - 10} ${x + 50} ${y + 30}`, { fill: '', stroke: '#6741d9', strokeWidth: 3 }),
        () => new IText(`n ${i}`, { left: x, top: y, fontSize: 16, fill: '#f08c00', fontFamily: 'serif' }),
      ][Math.floor(i / 4) % 4]();
    } else {
      e.tool = tools[i % 3];
      e.style = { ...e.style, fill: i % 2 ? 'none' : '#ffec99' };
      o = e.makeShape(x, y, 45, 35, false)!;
    }
    e.tag(o, 'rect');
    e.canvas.add(o);
  }
  const region = contentBounds(e.canvas);
  const picture = () => withBackground(e.canvas, '#ffffff', () => renderRegionCanvas(e.canvas, region, 2));
  const fast = picture();
  // An element with a drawing step of its own is drawn by the canvas layer's own render.
  const objects = e.canvas.getObjects() as (FabricObject & { _render: unknown })[];
  for (const o of objects) o._render = o._render;
  const own = picture();
  for (const o of objects) delete (o as { _render?: unknown })._render;
  const a = fast.getContext('2d')!.getImageData(0, 0, fast.width, fast.height).data;
  const b = own.getContext('2d')!.getImageData(0, 0, own.width, own.height).data;
  let n = 0;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) n++;
  expect(fast.width).toBe(own.width);
  expect(n).toBe(0);
  expect(a.some((v, i) => i % 4 === 0 && v < 200)).toBe(true);
});
