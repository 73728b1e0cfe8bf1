import { afterEach, describe, expect, test } from 'vitest';
import { IText, Rect } from 'fabric';
import { mountEngine, type Mounted } from '../testing/mountEngine';
import { fire } from '../testing/pointer';
import type { CanvasEngine } from '../index';

let m: Mounted;
afterEach(() => m?.unmount());

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

/** How many pixels of the top surface hold anything. */
function painted(e: CanvasEngine) {
  const el = e.canvas.upperCanvasEl;
  const data = e.canvas.contextTop.getImageData(0, 0, el.width, el.height).data;
  let n = 0;
  for (let i = 3; i < data.length; i += 4) if (data[i]) n++;
  return n;
}

const shown = (e: CanvasEngine) => getComputedStyle(e.canvas.upperCanvasEl).opacity !== '0';

/** Gestures that draw on the top surface: how each starts (leaving something drawn there) and ends. */
const gestures: [string, (e: CanvasEngine) => Promise<void>, (e: CanvasEngine) => Promise<void>][] = [
  ['a drag selection box', async (e) => {
    fire(e, 'mousedown', 40, 40);
    fire(e, 'mousemove', 120, 90);
    fire(e, 'mousemove', 220, 160);
    await frame();
  }, async (e) => {
    fire(e, 'mouseup', 220, 160);
    await frame();
  }],
  ['a text being edited, its cursor and then its selected letters', async (e) => {
    const t = new IText('hello there', { left: 300, top: 200, fontSize: 30, fill: '#1e1e1e' });
    e.canvas.add(t);
    e.canvas.setActiveObject(t);
    t.enterEditing();
    t.setSelectionStart(2);
    t.setSelectionEnd(2);
    t.renderCursorOrSelection();
    await frame();
    expect(painted(e)).toBeGreaterThan(0);
    t.setSelectionEnd(8);
    t.renderCursorOrSelection();
    await frame();
  }, async (e) => {
    (e.canvas.getActiveObject() as IText).exitEditing();
    e.canvas.discardActiveObject();
    e.canvas.requestRenderAll();
    await frame();
  }],
];

describe('the top surface', () => {
  test.each(gestures)('%s is shown while drawn, and hidden only when blank', async (_, start, end) => {
    m = mountEngine(600, 400);
    const e = m.engine;
    e.canvas.add(new Rect({ left: 100, top: 80, width: 60, height: 40, fill: '#a5d8ff', stroke: '#1e1e1e' }));
    e.canvas.requestRenderAll();
    await frame();
    expect([shown(e), painted(e)]).toEqual([false, 0]);
    await start(e);
    expect(painted(e)).toBeGreaterThan(0);
    expect(shown(e)).toBe(true);
    await end(e);
    // Hidden or not once the gesture is over, what it hides is nothing.
    if (!shown(e)) expect(painted(e)).toBe(0);
    // The next gesture draws again, and is seen again.
    await start(e);
    expect([shown(e), painted(e) > 0]).toEqual([true, true]);
    await end(e);
  });

  test('a drag selection box leaves the surface blank and hidden once let go, and pointer input still reaches the canvas', async () => {
    m = mountEngine(600, 400);
    const e = m.engine;
    const r = new Rect({ left: 100, top: 80, width: 60, height: 40, fill: '#a5d8ff', stroke: '#1e1e1e', originX: 'left', originY: 'top' });
    e.canvas.add(r);
    await frame();
    fire(e, 'mousedown', 40, 40);
    fire(e, 'mousemove', 300, 200);
    await frame();
    fire(e, 'mouseup', 300, 200);
    await frame();
    expect([shown(e), painted(e)]).toEqual([false, 0]);
    expect(e.canvas.getActiveObject()).toBe(r);
    // A hidden surface still takes the clicks: one on empty space drops the selection.
    fire(e, 'mousedown', 500, 350);
    fire(e, 'mouseup', 500, 350);
    expect(e.canvas.getActiveObject()).toBeUndefined();
    const at = document.elementFromPoint(e.canvas.upperCanvasEl.getBoundingClientRect().left + 10, e.canvas.upperCanvasEl.getBoundingClientRect().top + 10);
    expect(at).toBe(e.canvas.upperCanvasEl);
  });
});
