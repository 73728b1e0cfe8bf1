import { afterEach, describe, expect, test } from 'vitest';
import { IText, Rect, type Circle, type FabricImage, type Group, type Polyline } from 'fabric';
import { userEvent } from 'vitest/browser';
import type { CanvasEngine, ElementRecord } from '../index';
import { mountEngine, pngDataURL, type Mounted } from '../testing/mountEngine';
import { click, drag as sharedDrag, fire, type Mods } from '../testing/pointer';

let m: Mounted;
afterEach(() => m?.unmount());

function fresh(): CanvasEngine {
  m = mountEngine();
  return m.engine;
}

/** Pointer events at drawing-area pixels; at zoom 1 and no pan these are scene units. */
const drag = (e: CanvasEngine, from: [number, number], to: [number, number], mods: Mods = {}, steps = 2) =>
  sharedDrag(e, from, to, mods, steps);

function dblclick(e: CanvasEngine, x: number, y: number) {
  click(e, x, y);
  click(e, x, y);
  const el = e.canvas.upperCanvasEl;
  const r = el.getBoundingClientRect();
  el.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, clientX: r.left + x, clientY: r.top + y, detail: 2 }));
}

function key(k: string, target: EventTarget = window, type = 'keydown') {
  const ev = new KeyboardEvent(type, { key: k, bubbles: true, cancelable: true });
  target.dispatchEvent(ev);
  return ev;
}

const records = (e: CanvasEngine): ElementRecord[] => e.toSceneJSON().objects;
/** The points placed so far by the line, polygon or pencil gesture in progress. */
const linePoints = (e: CanvasEngine) => (e.gesture.kind === 'line' ? e.gesture.points : []);
const pencilPoints = (e: CanvasEngine) => (e.gesture.kind === 'pencil' ? e.gesture.points : []);
const only = (e: CanvasEngine): ElementRecord => {
  const objs = records(e);
  expect(objs).toHaveLength(1);
  return objs[0];
};
const near = (a: number, b: number, eps = 1e-6) => Math.abs(a - b) <= eps;

describe('box tools', () => {
  test.each([
    ['rect', 'plain drag up-left', [100, 100], [40, 70], {}, { left: 40, top: 70, w: 60, h: 30 }],
    ['rect', 'Shift: square towards the pointer', [100, 100], [70, 110], { shiftKey: true }, { left: 70, top: 100, w: 30, h: 30 }],
    ['rect', 'Alt: from the centre', [100, 100], [130, 110], { altKey: true }, { left: 70, top: 90, w: 60, h: 20 }],
    ['circle', 'ellipse in the box', [200, 200], [260, 240], {}, { left: 200, top: 200, w: 60, h: 40 }],
    ['frame', 'frame in the box', [10, 10], [110, 60], {}, { left: 10, top: 10, w: 100, h: 50 }],
  ] as const)('%s, %s: stored outer box', (tool, _name, from, to, mods, box) => {
    const e = fresh();
    e.setTool(tool);
    drag(e, [...from], [...to], mods);
    const r = only(e);
    const el = e.canvas.getObjects()[0];
    el.setCoords();
    const b = el.getBoundingRect();
    expect([b.left, b.top].map(Math.round)).toEqual([box.left, box.top]);
    const sw = tool === 'frame' ? 1 : 3;
    expect([r.width, r.height].map((n) => Math.round(n as number))).toEqual([box.w, box.h]);
    expect(Math.round(b.width)).toBe(box.w + sw);
    expect(r.qpKind).toBe(tool);
    expect(typeof r.qpId).toBe('string');
  });

  test('a press and release without a drag creates nothing and adds no history', () => {
    const e = fresh();
    for (const tool of ['rect', 'circle', 'triangle', 'diamond', 'frame', 'ngon'] as const) {
      e.setTool(tool);
      const before = e.history.length;
      click(e, 300, 300);
      expect(e.count()).toBe(0);
      expect(e.history.length).toBe(before);
      expect(e.canUndo()).toBe(false);
    }
  });

  test('a clean triangle is a rounded-corner path with its corner points', () => {
    const e = fresh();
    e.setTool('triangle');
    drag(e, [0, 0], [100, 80]);
    const r = only(e);
    expect(r.type).toBe('Path');
    expect(r.qpRoundedPoly).toBe(true);
    expect(r.qpPoly).toEqual([{ x: 50, y: 0 }, { x: 100, y: 80 }, { x: 0, y: 80 }]);
  });

  test('a hand-drawn rectangle stores its outline records with the seed of its last preview', () => {
    const e = fresh();
    e.setStyle({ sloppiness: 1 });
    e.setTool('rect');
    drag(e, [50, 50], [150, 110]);
    const r = only(e);
    expect(r.type).toBe('Path');
    // Two preview moves drew the first two seeds of a new engine; the last one is kept.
    // By hand: 1 × 1103515245 + 12345 = 1103527590; then 1103527590 × 1103515245 rounds in
    // doubles to 1217759518843109632, + 12345 to 1217759518843121920, which is 2524885248
    // modulo 2^32, -1770082048 as a 32-bit integer and 377401600 in its low 31 bits
    // (exact integers would give 377401575).
    expect(r.qpSloppy).toEqual({ level: 1, kind: 'poly', pts: [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 60 }, { x: 0, y: 60 }], seed: 377401600 });
    expect(r.qpOrigin).toEqual({ type: 'rect', w: 100, h: 60, r: 14 });
    expect(JSON.stringify(r.path)).not.toMatch(/null|NaN/);
  });

  test('a frame ignores the style and goes under everything, named after the count of frames', () => {
    const e = fresh();
    e.setStyle({ sloppiness: 2, stroke: '#ff0000', strokeWidth: 10, opacity: 0.3, lineStyle: 'dotted' });
    e.setTool('rect');
    drag(e, [300, 300], [350, 350]);
    e.setTool('frame');
    drag(e, [0, 0], [100, 100]);
    drag(e, [200, 0], [300, 100]);
    const objs = records(e);
    expect(objs.map((o) => o.qpKind)).toEqual(['frame', 'frame', 'rect']);
    const [second, first] = objs;
    expect([first.qpFrameName, first.qpFrameIndex, second.qpFrameName, second.qpFrameIndex]).toEqual(['Frame 1', 1, 'Frame 2', 2]);
    expect(first).toMatchObject({ type: 'Rect', stroke: 'rgba(139,92,246,0.55)', strokeWidth: 1, strokeDashArray: [6, 4], fill: 'transparent', opacity: 1, strokeUniform: true });
  });
});

describe('hand-drawn level changes', () => {
  function handDrawnRect(e: CanvasEngine) {
    e.setStyle({ sloppiness: 1 });
    e.setTool('rect');
    drag(e, [100, 100], [200, 160]);
    e.setTool('select');
    const el = e.canvas.getObjects()[0];
    e.canvas.setActiveObject(el);
    return el;
  }

  test('level 1 to 2 to 1 gives back the same outline in the same place', () => {
    const e = fresh();
    const el = handDrawnRect(e);
    const first = only(e);
    e.setStyle({ sloppiness: 2 });
    const mid = only(e);
    expect(mid.path).not.toEqual(first.path);
    expect(mid.qpId).toBe(first.qpId);
    e.setStyle({ sloppiness: 1 });
    const back = only(e);
    expect(back.path).toEqual(first.path);
    expect(near(back.left as number, first.left as number) && near(back.top as number, first.top as number)).toBe(true);
    expect(e.canvas.getActiveObject()).toBe(e.canvas.getObjects()[0]);
    expect(el.qpSloppy?.seed).toBe((first.qpSloppy as { seed: number }).seed);
  });

  test('a turned, scaled, flipped shape keeps its size, box centre, turn and flip through level changes', () => {
    const e = fresh();
    const el = handDrawnRect(e);
    el.set({ angle: 30, scaleX: 2, scaleY: 1.5, flipX: true });
    el.setCoords();
    const centre = el.getCenterPoint();
    e.setStyle({ sloppiness: 2 });
    const now = e.canvas.getObjects()[0];
    expect(now.qpSloppy).toMatchObject({ level: 2, kind: 'poly', pts: [{ x: 0, y: 0 }, { x: 200, y: 0 }, { x: 200, y: 90 }, { x: 0, y: 90 }] });
    expect(now.qpOrigin).toMatchObject({ type: 'rect', w: 200, h: 90 });
    expect([now.scaleX, now.scaleY, now.angle, now.flipX]).toEqual([1, 1, 30, true]);
    expect(now.getCenterPoint().distanceFrom(centre)).toBeLessThan(1e-6);
    // Back to clean: a rectangle of the folded size in the same place and pose.
    e.setStyle({ sloppiness: 0 });
    const clean = e.canvas.getObjects()[0] as Rect;
    expect(clean).toBeInstanceOf(Rect);
    expect([clean.width, clean.height, clean.rx, clean.angle, clean.flipX, clean.scaleX]).toEqual([200, 90, 14, 30, true, 1]);
    expect(clean.getCenterPoint().distanceFrom(centre)).toBeLessThan(1e-6);
  });

  test('a clean rectangle scaled twice its width keeps its displayed size when made hand-drawn', () => {
    const e = fresh();
    e.setTool('rect');
    drag(e, [100, 100], [200, 150]);
    e.setTool('select');
    const el = e.canvas.getObjects()[0];
    el.set({ scaleX: 2 });
    el.setCoords();
    const before = el.getBoundingRect();
    e.canvas.setActiveObject(el);
    e.setStyle({ sloppiness: 1 });
    const r = only(e);
    expect(r.qpOrigin).toEqual({ type: 'rect', w: 200, h: 50, r: 14 });
    const after = e.canvas.getObjects()[0].getBoundingRect();
    expect(Math.abs(after.width - before.width)).toBeLessThan(16);
    expect(Math.abs(after.left - before.left)).toBeLessThan(8);
  });

  test('frames, texts and clean polygons stay as they are', () => {
    const e = fresh();
    e.setTool('frame');
    drag(e, [0, 0], [100, 100]);
    e.setTool('ngon');
    drag(e, [300, 300], [340, 300]);
    e.setTool('select');
    const before = records(e);
    e.canvas.discardActiveObject();
    e.selectAll();
    e.setStyle({ sloppiness: 2 });
    expect(records(e)).toEqual(before);
  });
});

describe('pencil', () => {
  test('a click gives a dot of 1.7 × width / 2 at the point', () => {
    const e = fresh();
    e.setTool('pencil');
    click(e, 120, 80);
    const r = only(e);
    expect(r).toMatchObject({ type: 'Circle', qpKind: 'pencil', fill: '#f0f0f4', left: 120, top: 80, originX: 'center', originY: 'center' });
    expect(r.radius).toBeCloseTo(2.55, 9);
  });

  test.each([
    ['a mouse at rest', {}, 5.1],
    ['a pen at full pressure', { pointerType: 'pen', pressure: 1 }, 5.1],
    ['a pen at half pressure', { pointerType: 'pen', pressure: 0.5 }, 3.15],
    ['a pen barely touching', { pointerType: 'pen', pressure: 0.01 }, 1.35],
  ] as const)('a click with %s at width 6 gives a dot of its pen width / 2', (_label, mods, radius) => {
    const e = fresh();
    e.setStyle({ strokeWidth: 6 });
    e.setTool('pencil');
    click(e, 120, 80, mods);
    expect(only(e).radius).toBeCloseTo(radius, 9);
  });

  test('a stroke becomes one filled outline without stroke, also when dashed', () => {
    const e = fresh();
    e.setStyle({ lineStyle: 'dashed', stroke: '#ff0000' });
    e.setTool('pencil');
    drag(e, [10, 10], [200, 60], {}, 20);
    const r = only(e);
    expect(r).toMatchObject({ type: 'Path', qpKind: 'pencil', fill: '#ff0000', stroke: '' });
    expect(r.strokeDashArray ?? null).toBeNull();
    const cmds = (r.path as unknown[][]).map((c) => c[0]).join('');
    expect(cmds).toMatch(/^ML+Z$/);
    expect(e.history.length).toBe(2);
  });

  test('moves of 2 scene units or less add no point', () => {
    const e = fresh();
    e.setTool('pencil');
    fire(e, 'mousedown', 50, 50);
    fire(e, 'mousemove', 51, 51);
    fire(e, 'mousemove', 52, 50);
    expect(pencilPoints(e)).toHaveLength(1);
    fire(e, 'mousemove', 53, 50);
    expect(pencilPoints(e)).toHaveLength(2);
    fire(e, 'mouseup', 53, 50);
  });
});

describe('lines and splines', () => {
  test('two clicks and Escape give a straight line; one click and Escape give nothing', () => {
    const e = fresh();
    e.setTool('line');
    click(e, 10, 10);
    key('Escape');
    expect(e.count()).toBe(0);
    click(e, 10, 10);
    click(e, 60, 40);
    key('Escape');
    const r = only(e);
    expect(r).toMatchObject({ type: 'Path', qpKind: 'line', fill: '', strokeLineCap: 'round' });
    expect(r.path).toEqual([['M', 10, 10], ['L', 60, 40]]);
  });

  test('a double-click finish keeps its position once', () => {
    const e = fresh();
    e.setTool('line');
    click(e, 10, 10);
    click(e, 60, 10);
    dblclick(e, 60, 60);
    expect(only(e).path).toEqual([['M', 10, 10], ['L', 60, 10], ['L', 60, 60]]);
    expect(e.history.length).toBe(2);
  });

  test('a double-click with no point placed creates nothing and adds no history', () => {
    const e = fresh();
    for (const tool of ['line', 'spline', 'polygon'] as const) {
      e.setTool(tool);
      dblclick(e, 100, 100);
      expect(e.count()).toBe(0);
      expect(e.history.length).toBe(1);
      expect(e.gesture.kind).toBe('idle');
    }
  });

  test('Enter finishes a spline with curves; Enter typed into a field does not', () => {
    const e = fresh();
    e.setTool('spline');
    click(e, 0, 0);
    click(e, 50, 50);
    click(e, 100, 0);
    const input = document.createElement('input');
    document.body.append(input);
    const fromField = key('Enter', input);
    input.remove();
    expect(fromField.defaultPrevented).toBe(false);
    expect(e.count()).toBe(0);
    const ev = key('Enter');
    expect(ev.defaultPrevented).toBe(true);
    const r = only(e);
    expect(r.qpKind).toBe('spline');
    expect((r.path as unknown[][]).map((c) => c[0])).toEqual(['M', 'C', 'C']);
  });

  test('Shift from the pointer event marks a hard point and constrains to 45 degrees', () => {
    const e = fresh();
    e.setTool('spline');
    click(e, 100, 100);
    click(e, 200, 110, { shiftKey: true });
    expect(linePoints(e)[1].hard).toBe(true);
    expect(linePoints(e)[1].y).toBeCloseTo(100, 9);
    expect(e.shiftDown).toBe(true);
    // A Shift released outside the window never sends its key up; losing the focus clears it.
    window.dispatchEvent(new Event('blur'));
    expect(e.shiftDown).toBe(false);
  });
});

describe('free polygon', () => {
  test('a click within the close radius of the first vertex closes without adding a vertex', () => {
    const e = fresh();
    e.setTool('polygon');
    click(e, 100, 100);
    click(e, 200, 100);
    click(e, 150, 180);
    click(e, 108, 104);
    const r = only(e);
    expect(r.type).toBe('Polygon');
    expect(r.points).toEqual([{ x: 100, y: 100 }, { x: 200, y: 100 }, { x: 150, y: 180 }]);
    expect(r.qpKind).toBe('polygon');
  });

  test('the preview closes onto the first vertex with a dot when the pointer comes near it', () => {
    const e = fresh();
    e.setTool('polygon');
    click(e, 100, 100);
    click(e, 200, 100);
    click(e, 150, 180);
    fire(e, 'mousemove', 105, 103);
    const ghost = e.gesturePreview() as Group;
    expect(ghost.selectable || ghost.evented).toBe(false);
    const [line, dot] = ghost.getObjects() as [Polyline, Circle];
    expect(line.points.at(-1)).toEqual({ x: 100, y: 100 });
    expect(line.strokeDashArray).toEqual([6, 5]);
    expect([dot.radius, dot.stroke]).toEqual([5, '#fff']);
    key('Escape');
    expect([e.gesturePreview(), e.gesture.kind, e.count()]).toEqual([null, 'idle', 0]);
  });

  test('a double-click closes with its position placed once', () => {
    const e = fresh();
    e.setTool('polygon');
    click(e, 100, 100);
    click(e, 200, 100);
    dblclick(e, 150, 180);
    expect(only(e).points).toEqual([{ x: 100, y: 100 }, { x: 200, y: 100 }, { x: 150, y: 180 }]);
  });
});

describe('grab and eraser', () => {
  function filledRect(e: CanvasEngine, left: number, top: number, fill = '#123456') {
    const r = new Rect({ left, top, width: 60, height: 40, originX: 'left', originY: 'top', fill, stroke: '#fff', strokeWidth: 2 });
    e.tag(r, 'rect');
    e.canvas.add(r);
    r.setCoords();
    e.commit();
    return r;
  }

  test('a press inside a filled shape under a drawing tool moves it: one undo step, no new shape', () => {
    const e = fresh();
    const r = filledRect(e, 100, 100);
    e.setTool('rect');
    const before = e.history.length;
    drag(e, [130, 120], [180, 150], {}, 4);
    expect(e.count()).toBe(1);
    expect([r.left, r.top]).toEqual([150, 130]);
    expect(e.history.length).toBe(before + 1);
  });

  test('a press inside an unfilled shape away from its edges draws a new shape instead', () => {
    const e = fresh();
    filledRect(e, 100, 100, 'transparent');
    e.setTool('rect');
    drag(e, [130, 120], [150, 135]);
    expect(e.count()).toBe(2);
  });

  test('a grab released without movement notifies but adds no history', () => {
    const e = fresh();
    filledRect(e, 100, 100);
    e.setTool('pencil');
    const before = e.history.length;
    const n = m.notifications();
    const r = e.canvas.getObjects()[0];
    click(e, 130, 120);
    expect(e.history.length).toBe(before);
    expect(m.notifications()).toBeGreaterThan(n);
    expect(e.count()).toBe(1);
    expect([r.selectable, e.canvas.getActiveObject()]).toEqual([true, r]);
    // A later press on empty canvas drops the selection and makes the element inert again.
    fire(e, 'mousedown', 500, 500);
    expect([r.selectable, r.evented, e.canvas.getActiveObject()]).toEqual([false, false, undefined]);
    fire(e, 'mouseup', 500, 500);
  });

  test('an eraser drag across three shapes removes each as its own undo step', () => {
    const e = fresh();
    filledRect(e, 100, 100);
    filledRect(e, 200, 100);
    filledRect(e, 300, 100);
    e.setTool('eraser');
    const before = e.history.length;
    drag(e, [90, 120], [390, 120], {}, 30);
    expect(e.count()).toBe(0);
    expect(e.history.length).toBe(before + 3);
  });
});

describe('text', () => {
  test('a text left empty is removed and leaves no undo step', () => {
    const e = fresh();
    e.setTool('text');
    click(e, 200, 200);
    const t = e.canvas.getObjects()[0] as IText;
    expect(t.isEditing).toBe(true);
    expect(e.history.length).toBe(1);
    e.cancelTransient();
    expect(e.count()).toBe(0);
    expect(e.history.length).toBe(1);
  });

  test('a second text-tool press ends the first empty text and starts a new one', () => {
    const e = fresh();
    e.setTool('text');
    click(e, 200, 200);
    const first = e.canvas.getObjects()[0];
    click(e, 400, 300);
    const objs = e.canvas.getObjects();
    expect(objs).toHaveLength(1);
    expect(objs[0]).not.toBe(first);
    expect((objs[0] as IText).isEditing).toBe(true);
    expect(e.history.length).toBe(1);
  });

  test('a typed text is committed once, in the hand face, centred on the press', async () => {
    const e = fresh();
    e.setTool('text');
    click(e, 200, 200);
    const t = e.canvas.getObjects()[0] as IText;
    const centreOfBox = () => {
      t.setCoords();
      const b = t.getBoundingRect();
      return [b.left + b.width / 2, b.top + b.height / 2];
    };
    // Typed key by key, the text grows to both sides alike: its box stays centred on the press.
    await userEvent.keyboard('He');
    expect(t.text).toBe('He');
    const narrow = t.getBoundingRect().width;
    centreOfBox().forEach((v) => expect(v).toBeCloseTo(200, 6));
    await userEvent.keyboard('llo');
    expect(t.getBoundingRect().width).toBeGreaterThan(narrow + 10);
    centreOfBox().forEach((v) => expect(v).toBeCloseTo(200, 6));
    t.exitEditing();
    expect(e.history.length).toBe(2);
    const r = only(e);
    // A top-left origin at the press would give the same left and top: the origin is asserted too.
    expect(r).toMatchObject({ type: 'IText', text: 'Hello', qpKind: 'text', left: 200, top: 200, originX: 'center', originY: 'center', fontFamily: "'Merrowscript', 'Comic Sans MS', cursive", fill: '#f0f0f4' });
  });

  // Keys the library's own tables name, pressed with a caret and with a selection; none may throw.
  test.each([
    ['{Control>}x{/Control}', 'Hello'],
    ['{Control>}c{/Control}', 'Hello'],
    ['{Control>}a{/Control}', 'Hello'],
    ['{Shift>}{ArrowLeft}{/Shift}{Control>}x{/Control}', undefined],
    ['{Shift>}{ArrowLeft}{/Shift}{Control>}c{/Control}', 'Hello'],
    ['{Home}{End}{PageUp}{PageDown}{ArrowUp}{ArrowDown}{ArrowLeft}{ArrowRight}', 'Hello'],
    ['{Shift>}{Home}{/Shift}{Delete}', 'o'],
    ['{Tab}', 'Hello'],
    ['{Escape}', 'Hello'],
  ])('%s in a text being edited raises no error', async (keys, text) => {
    const e = fresh();
    e.setTool('text');
    click(e, 200, 200);
    const t = e.canvas.getObjects()[0] as IText;
    await userEvent.keyboard('Hello{ArrowLeft}');
    const errors: unknown[] = [];
    const onError = (ev: ErrorEvent) => {
      errors.push(ev.error ?? ev.message);
      ev.preventDefault();
    };
    window.addEventListener('error', onError);
    try {
      await userEvent.keyboard(keys);
    } finally {
      window.removeEventListener('error', onError);
    }
    expect(errors).toEqual([]);
    if (text !== undefined) expect(t.text).toBe(text);
  });
});

describe('pictures', () => {
  test.each([
    [1600, 1200, 0.5, 800, 600],
    [640, 480, 1, 640, 480],
  ])('%i × %i is inserted at scale %f', async (w, h, s, dw, dh) => {
    const e = fresh();
    await e.addImage(pngDataURL(w, h), 10, 20);
    const r = only(e);
    expect(r).toMatchObject({ type: 'Image', qpKind: 'image', left: 10, top: 20, scaleX: s, scaleY: s, originX: 'left', originY: 'top' });
    expect(e.imageDisplaySize()).toEqual({ w: dw, h: dh });
  });

  test('crops replace each other and are clamped; sizing keeps the top-left', async () => {
    const e = fresh();
    await e.addImage(pngDataURL(800, 600), 0, 0);
    e.cropImage({ top: 0.6, right: 0, bottom: 0, left: 0.2 });
    e.cropImage({ top: 0.6, right: 0, bottom: 0, left: 0.1 });
    const img = e.selectedImage()!;
    expect([img.cropX, img.cropY, img.width, img.height]).toEqual([80, 270, 720, 330]);
    expect(img.qpCrop).toEqual({ top: 0.45, right: 0, bottom: 0, left: 0.1 });
    e.cropImage({ top: 0, right: 0, bottom: 0, left: 0 });
    e.setImageSize(400);
    expect(e.imageDisplaySize()).toEqual({ w: 400, h: 600 });
    expect(img.getBoundingRect().left).toBeCloseTo(0, 6);
  });

  test('a picture of more than 3200 pixels a side is drawn from a 3200-pixel bitmap; its record, size, crop and SVG are its own', async () => {
    const e = fresh();
    // Red on the left half, blue on the right.
    const c = document.createElement('canvas');
    [c.width, c.height] = [4000, 1000];
    const cx = c.getContext('2d')!;
    cx.fillStyle = '#ff0000';
    cx.fillRect(0, 0, 2000, 1000);
    cx.fillStyle = '#0000ff';
    cx.fillRect(2000, 0, 2000, 1000);
    const url = c.toDataURL('image/png');
    const pixel = (x: number, y: number) => {
      e.canvas.renderAll();
      const r = e.canvas.getRetinaScaling();
      return [...e.canvas.getContext().getImageData(Math.round(x * r), Math.round(y * r), 1, 1).data.slice(0, 3)];
    };
    const drawnSize = (img: FabricImage) => {
      const drawn = img.getElement() as unknown;
      expect(drawn).toBeInstanceOf(ImageBitmap);
      return [(drawn as ImageBitmap).width, (drawn as ImageBitmap).height];
    };

    await e.addImage(url, 0, 0);
    expect(drawnSize(e.selectedImage()!)).toEqual([3200, 800]);
    expect(only(e)).toMatchObject({ src: url, width: 4000, height: 1000, scaleX: 0.2, scaleY: 0.2 });
    expect(e.imageDisplaySize()).toEqual({ w: 800, h: 200 });
    expect([pixel(390, 100), pixel(410, 100)]).toEqual([[255, 0, 0], [0, 0, 255]]);
    // (As a flag: the picture's text is far too long for a failure message.)
    expect(e.canvas.toSVG().includes(`xlink:href="${url}" x="-2000" y="-500" width="4000" height="1000"`)).toBe(true);

    // Cut in the picture's own pixels: 0.45 of 4000 from the left leaves 200 red ones, 40 units shown.
    e.cropImage({ top: 0, right: 0, bottom: 0, left: 0.45 });
    expect(only(e)).toMatchObject({ cropX: 1800, width: 2200 });
    expect([pixel(35, 100), pixel(45, 100)]).toEqual([[255, 0, 0], [0, 0, 255]]);

    await e.loadSceneJSON(e.toSceneText());
    const again = e.canvas.getObjects()[0] as FabricImage;
    expect(drawnSize(again)).toEqual([3200, 800]);
    expect([pixel(35, 100), pixel(45, 100)]).toEqual([[255, 0, 0], [0, 0, 255]]);
  });

  test('an SVG picture, drawn at the size it is shown, is drawn from itself', async () => {
    const e = fresh();
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="5000" height="100"><rect width="5000" height="100" fill="#00ff00"/></svg>';
    await e.addImage(`data:image/svg+xml;base64,${btoa(svg)}`, 0, 0);
    expect(e.selectedImage()!.getElement()).toBeInstanceOf(HTMLImageElement);
    expect(e.imageDisplaySize()).toEqual({ w: 800, h: 16 });
  });

  test('a picture that cannot load adds nothing and rejects', async () => {
    const e = fresh();
    await expect(e.addImage('data:image/png;base64,AAAA')).rejects.toBeTruthy();
    expect(e.count()).toBe(0);
    expect(e.history.length).toBe(1);
  });
});

describe('hatch fills', () => {
  test('a brick fill stores a 32 × 32 PNG tile pattern at half scale', async () => {
    const e = fresh();
    e.setStyle({ fill: '#ff0000', fillHatch: 'brick' });
    e.setTool('rect');
    drag(e, [0, 0], [100, 100]);
    const fill = only(e).fill as Record<string, unknown>;
    expect(fill).toMatchObject({ type: 'pattern', repeat: 'repeat', crossOrigin: '', offsetX: 0, offsetY: 0, patternTransform: [0.5, 0, 0, 0.5, 0, 0] });
    const img = new Image();
    img.src = fill.source as string;
    await img.decode();
    expect([img.width, img.height]).toEqual([32, 32]);
  });

  test.each([
    [{ fill: 'none', fillHatch: 'diagonal' }, 'transparent'],
    [{ fill: '#ff0000', fillHatch: 'none' }, 'transparent'],
    [{ fill: '#ff0000', fillHatch: 'solid' }, '#ff0000'],
  ] as const)('%o fills with %s', (style, want) => {
    const e = fresh();
    e.setStyle(style);
    expect(e.resolveFill()).toBe(want);
  });
});

describe('pan', () => {
  test('Space held pans by the pointer movement and creates nothing', () => {
    const e = fresh();
    e.setTool('rect');
    key(' ');
    drag(e, [100, 100], [140, 130]);
    key(' ', window, 'keyup');
    expect(e.count()).toBe(0);
    expect(e.canvas.viewportTransform.slice(4)).toEqual([40, 30]);
    expect(e.canvas.defaultCursor).toBe('crosshair');
  });

  test('Space over a shape under the select tool pans without moving the shape or drawing a rubber band', () => {
    const e = fresh();
    const r = new Rect({ left: 100, top: 100, width: 80, height: 80, originX: 'left', originY: 'top', fill: '#335577' });
    e.tag(r, 'rect');
    e.canvas.add(r);
    key(' ');
    drag(e, [140, 140], [200, 170], {}, 3);
    key(' ', window, 'keyup');
    expect([r.left, r.top]).toEqual([100, 100]);
    expect(e.canvas.viewportTransform.slice(4)).toEqual([60, 30]);
    expect([e.canvas.selection, e.canvas.defaultCursor]).toEqual([true, 'default']);
  });

  test('in view-only mode every press pans and nothing is drawn', () => {
    const e = fresh();
    e.setTool('rect');
    e.setViewOnly(true);
    drag(e, [100, 100], [90, 120]);
    expect(e.count()).toBe(0);
    expect(e.canvas.viewportTransform.slice(4)).toEqual([-10, 20]);
    expect(e.canvas.defaultCursor).toBe('grab');
  });

  test('Space typed into a field does not arm the pan', () => {
    const e = fresh();
    const input = document.createElement('textarea');
    document.body.append(input);
    key(' ', input);
    input.remove();
    expect(e.spaceDown).toBe(false);
  });
});

describe('polygons, corners and frame commands', () => {
  test('an ngon drag gives an equal-sided polygon of kind "polygon", first vertex above the centre', () => {
    const e = fresh();
    e.setTool('ngon');
    drag(e, [300, 300], [300, 350]);
    const r = only(e);
    expect(r).toMatchObject({ type: 'Polygon', qpKind: 'polygon' });
    const pts = r.points as { x: number; y: number }[];
    expect(pts).toHaveLength(6);
    expect(pts[0].x).toBeCloseTo(300, 9);
    expect(pts[0].y).toBeCloseTo(250, 9);
  });

  test('a hand-drawn equal-sided polygon and circle keep their clean forms', () => {
    const e = fresh();
    e.setStyle({ sloppiness: 2, polygonSides: 3 });
    e.setTool('ngon');
    drag(e, [300, 300], [300, 340]);
    e.setTool('circle');
    drag(e, [0, 0], [80, 40]);
    const [poly, circle] = records(e);
    expect(poly).toMatchObject({ type: 'Path', qpKind: 'polygon', qpOrigin: { type: 'poly', rounded: false } });
    expect((poly.qpSloppy as { pts: unknown[] }).pts).toHaveLength(3);
    expect(circle).toMatchObject({ type: 'Path', qpKind: 'circle', qpSloppy: { level: 2, kind: 'ellipse', w: 80, h: 40 }, qpOrigin: { type: 'ellipse', w: 80, h: 40 } });
  });

  test('corner radius 0 re-rounds a clean triangle with sharp corners in the same place', () => {
    const e = fresh();
    e.setTool('triangle');
    drag(e, [100, 100], [200, 180]);
    e.setTool('select');
    const el = e.canvas.getObjects()[0];
    const before = el.getBoundingRect();
    e.canvas.setActiveObject(el);
    e.setStyle({ cornerRadius: 0 });
    const r = only(e);
    expect((r.path as unknown[][]).map((c) => c[0]).join('')).toBe('MLLZ');
    const after = el.getBoundingRect();
    expect(after.left).toBeCloseTo(before.left, 9);
    expect(after.top).toBeCloseTo(before.top, 9);
  });

  test('frame names and slide order follow the commands', () => {
    const e = fresh();
    e.setTool('frame');
    drag(e, [0, 0], [100, 100]);
    drag(e, [200, 0], [300, 100]);
    drag(e, [400, 0], [500, 100]);
    e.setTool('select');
    const [f1, f2, f3] = e.framesInOrder();
    expect([f1, f2, f3].map((f) => f.qpFrameName)).toEqual(['Frame 1', 'Frame 2', 'Frame 3']);
    e.canvas.setActiveObject(f3);
    expect(e.selectedFrameOrder()).toEqual({ index: 3, total: 3 });
    const h = e.history.length;
    e.moveFrameOrder('down');
    expect(e.history.length).toBe(h);
    e.moveFrameOrder('up');
    expect(e.framesInOrder()).toEqual([f1, f3, f2]);
    expect([f1, f3, f2].map((f) => f.qpFrameIndex)).toEqual([1, 2, 3]);
    e.setFrameName('Intro');
    expect(f3.qpFrameName).toBe('Intro');
    // A removed frame lets the next one repeat a name; the index still comes last.
    e.canvas.remove(f1);
    e.setTool('frame');
    drag(e, [0, 200], [100, 300]);
    const added = e.canvas.getObjects()[0];
    expect([added.qpFrameName, added.qpFrameIndex]).toEqual(['Frame 3', 3]);
  });
});

describe('input dispatch', () => {
  test('a secondary press opens the context menu over an element and adds no line point', () => {
    const e = fresh();
    const r = new Rect({ left: 100, top: 100, width: 80, height: 80, originX: 'left', originY: 'top', fill: '#335577' });
    e.tag(r, 'rect');
    e.canvas.add(r);
    e.setTool('select');
    const calls: unknown[] = [];
    e.onContextMenu = (_x, _y, el) => calls.push(el);
    e.setTool('line');
    click(e, 20, 20);
    e.setTool('select');
    fire(e, 'mousedown', 140, 140, { button: 2 });
    fire(e, 'mouseup', 140, 140, { button: 2 });
    expect(calls).toEqual([r]);
    e.setTool('line');
    click(e, 20, 20);
    fire(e, 'mousedown', 140, 140, { button: 2 });
    fire(e, 'mouseup', 140, 140, { button: 2 });
    expect(linePoints(e)).toHaveLength(1);
  });

  test('a press near an unfilled outline grabs it; the cursor callback stays quiet while panning', () => {
    const e = fresh();
    const r = new Rect({ left: 100, top: 100, width: 80, height: 80, originX: 'left', originY: 'top', fill: 'transparent', stroke: '#fff', strokeWidth: 2 });
    e.tag(r, 'rect');
    e.canvas.add(r);
    e.setTool('diamond');
    const cursor: number[] = [];
    e.onCursor = (x) => cursor.push(x);
    drag(e, [103, 140], [123, 150]);
    expect(e.count()).toBe(1);
    expect(r.left).toBe(120);
    const n = cursor.length;
    fire(e, 'mousedown', 400, 400, { button: 1 });
    fire(e, 'mousemove', 420, 410);
    fire(e, 'mouseup', 420, 410, { button: 1 });
    expect(cursor.length).toBe(n);
    expect(e.canvas.viewportTransform.slice(4)).toEqual([20, 10]);
  });

  test('the arrow tool gets its two presses and the moves between them', () => {
    const e = fresh();
    e.setTool('arrow');
    click(e, 100, 100);
    fire(e, 'mousemove', 150, 120);
    fire(e, 'mousemove', 200, 100);
    expect(e.gesturePreview()).not.toBeNull();
    click(e, 200, 100);
    const r = only(e);
    expect(r.qpKind).toBe('arrow');
    expect(e.history.length).toBe(2);
  });

  test('a jittered line carries no hand-drawn records', () => {
    const e = fresh();
    e.setStyle({ sloppiness: 1 });
    e.setTool('line');
    click(e, 10, 10);
    click(e, 100, 10);
    key('Escape');
    const r = only(e);
    expect(r.qpSloppy).toBeUndefined();
    expect(r.path).not.toEqual([['M', 10, 10], ['L', 100, 10]]);
  });

  test('hatch preview tiles are 144 or 48 pixels, none for solid', async () => {
    const { hatchPreviewURL } = await import('../index');
    expect(hatchPreviewURL('solid')).toBe('');
    for (const [kind, side] of [['diagonal', 144], ['brick', 48]] as const) {
      const img = new Image();
      img.src = hatchPreviewURL(kind);
      await img.decode();
      expect(img.width).toBe(side);
    }
  });
});
