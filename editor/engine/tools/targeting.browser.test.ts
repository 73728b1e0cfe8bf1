import { afterEach, expect, test } from 'vitest';
import { ActiveSelection, Canvas, Ellipse, FabricObject, IText, Path, Rect } from 'fabric';
import { mountEngine, type Mounted } from '../testing/mountEngine';
import type { CanvasEngine } from '../index';

let m: Mounted;
afterEach(() => m?.unmount());

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

/** Close-packed mixed elements with gaps between them, a group among them, all selected. */
async function selectedScene(e: CanvasEngine): Promise<ActiveSelection> {
  e.style = { ...e.style, strokeWidth: 3, sloppiness: 1 };
  for (let i = 0; i < 40; i++) {
    const x = (i % 8) * 60 + 20;
    const y = Math.floor(i / 8) * 55 + 20;
    const o = [
      () => new Rect({ left: x, top: y, width: 36, height: 28, originX: 'left', originY: 'top', fill: i % 3 ? 'transparent' : '#3b82f6', stroke: '#e03131', strokeWidth: 1 + (i % 5), angle: i * 11 }),
      () => new Ellipse({ left: x, top: y, rx: 18, ry: 10, originX: 'left', originY: 'top', fill: 'transparent', stroke: '#1e1e1e', strokeWidth: 2 }),
      () => new Path(`M ${x} ${y} C ${x + 10} ${y + 30} ${x + 20} ${y - 10} ${x + 40} ${y + 20}`, { fill: '', stroke: '#6741d9', strokeWidth: 6, strokeLineCap: 'round', strokeLineJoin: 'miter' }),
      () => new IText(`n${i}`, { left: x + 18, top: y + 14, fontSize: 18, fill: '#f08c00', fontFamily: 'serif' }),
    ][i % 4]();
    e.tag(o, 'rect');
    e.canvas.add(o);
  }
  e.tool = 'rect';
  const hand = e.makeShape(130, 300, 80, 50, false)!;
  e.tag(hand, 'rect');
  e.canvas.add(hand);
  e.tool = 'select';
  const objects = e.canvas.getObjects();
  e.canvas.setActiveObject(new ActiveSelection(objects.slice(0, 2), { canvas: e.canvas }));
  e.group();
  e.canvas.setZoom(1.3);
  e.canvas.relativePan({ x: 15, y: 9 } as never);
  e.selectAll();
  e.canvas.requestRenderAll();
  await frame();
  const sel = e.canvas.getActiveObject();
  expect(sel).toBeInstanceOf(ActiveSelection);
  return sel as ActiveSelection;
}

const libraryTest = Canvas.prototype.isTargetTransparent;

test('a multiple selection is tested at the pointer by its members near it, with the answer of a draw of it all', async () => {
  m = mountEngine(800, 600);
  const e = m.engine;
  const sel = await selectedScene(e);
  const answers = { clear: 0, painted: 0, differ: [] as string[] };
  // As selected, then turned and scaled as a whole, which places every member anew.
  for (const pose of [null, { angle: 20, scaleX: 1.15, scaleY: 0.9 }]) {
    if (pose) {
      sel.set(pose);
      sel.setCoords();
    }
    for (let y = 30; y < 480; y += 5) {
      for (let x = 30; x < 680; x += 5) {
        const ours = e.canvas.isTargetTransparent(sel, x, y);
        if (ours !== libraryTest.call(e.canvas, sel, x, y)) answers.differ.push(`${x},${y}`);
        else if (ours) answers.clear++;
        else answers.painted++;
      }
    }
  }
  expect(answers.differ).toEqual([]);
  // Both answers are well represented, edges included.
  expect(answers.clear).toBeGreaterThan(4000);
  expect(answers.painted).toBeGreaterThan(2000);
});

test('a press over a multiple selection draws only the members that may reach it', async () => {
  m = mountEngine(800, 600);
  const e = m.engine;
  const sel = await selectedScene(e);
  const render = FabricObject.prototype.render;
  let drawn = 0;
  FabricObject.prototype.render = function (this: FabricObject, ctx: CanvasRenderingContext2D) {
    drawn++;
    return render.call(this, ctx);
  };
  try {
    for (const [x, y] of [[5, 5], [120, 100], [300, 200], [520, 330]]) {
      drawn = 0;
      e.canvas.isTargetTransparent(sel, x, y);
      expect(drawn).toBeLessThan(6);
    }
  } finally {
    FabricObject.prototype.render = render;
  }
});
