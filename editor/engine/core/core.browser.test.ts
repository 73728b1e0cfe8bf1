import { afterEach, describe, expect, test, vi } from 'vitest';
import { ActiveSelection, Ellipse, IText, Path, Rect, type FabricObject } from 'fabric';
import { defaultStyle } from '../index';
import { mountEngine, type Mounted } from '../testing/mountEngine';

let m: Mounted;
afterEach(() => m?.unmount());

const rect = (o: Partial<Rect> = {}) =>
  new Rect({ left: 10, top: 10, width: 50, height: 40, originX: 'left', originY: 'top', fill: '#ff0000', stroke: '#00ff00', strokeWidth: 3, ...o });

describe('a new engine', () => {
  test('starts with the empty scene as its only snapshot and the initial fields', () => {
    m = mountEngine();
    const e = m.engine;
    expect(e.history.map(String)).toEqual(['{"version":"7.3.1","objects":[],"background":"transparent"}']);
    expect(e.hpos).toBe(0);
    expect([e.canUndo(), e.canRedo()]).toEqual([false, false]);
    expect([e.tool, e.gridMode, e.gridSize, e.background, e.viewOnly, e.scale]).toEqual(['select', 'dot', 10, 'quarn', false, null]);
    expect(e.style).toEqual(defaultStyle);
    expect(e.style).not.toBe(defaultStyle);
    expect(e.canvas.backgroundColor).toBe('transparent');
    expect(e.canvas.preserveObjectStacking).toBe(true);
    expect(e.canvas.selection).toBe(true);
    expect(m.host.querySelector('canvas')).not.toBeNull();
  });
});

describe('setTool', () => {
  test.each([
    ['select', true, true, true, 'default'],
    ['eraser', false, true, false, 'crosshair'],
    ['text', false, false, false, 'text'],
    ['pencil', false, false, false, 'crosshair'],
  ] as const)('%s: selectable %s, evented %s, rubber band %s, cursor %s', (tool, selectable, evented, band, cursor) => {
    m = mountEngine();
    const e = m.engine;
    const r = rect();
    e.canvas.add(r);
    e.setTool('pencil');
    e.setTool(tool);
    expect([r.selectable, r.evented, e.canvas.selection, e.canvas.defaultCursor]).toEqual([selectable, evented, band, cursor]);
  });

  test('drops the selection for a drawing tool, ends the gesture even for the same tool, notifies', () => {
    m = mountEngine();
    const e = m.engine;
    const r = rect();
    e.canvas.add(r);
    e.canvas.setActiveObject(r);
    const before = m.notifications();
    e.setTool('text');
    expect(e.canvas.getActiveObject()).toBeUndefined();
    e.gesture = { kind: 'line', points: [{ x: 1, y: 2, hard: false }], preview: null };
    e.setTool('text');
    expect(e.gesture.kind).toBe('idle');
    expect(m.notifications()).toBeGreaterThan(before);
  });

  test('is ignored in view-only mode, without a notification', () => {
    m = mountEngine();
    const e = m.engine;
    e.setViewOnly(true);
    const n = m.notifications();
    e.setTool('pencil');
    expect(e.tool).toBe('select');
    expect(m.notifications()).toBe(n);
  });
});

describe('setViewOnly', () => {
  test('makes every element inert both ways and sets the cursor', () => {
    m = mountEngine();
    const e = m.engine;
    const r = rect();
    e.canvas.add(r);
    e.canvas.setActiveObject(r);
    e.setViewOnly(true);
    expect([r.selectable, r.evented, e.canvas.selection, e.canvas.defaultCursor, e.canvas.getActiveObject()])
      .toEqual([false, false, false, 'grab', undefined]);
    e.setViewOnly(false);
    expect([r.selectable, r.evented, e.canvas.selection, e.canvas.defaultCursor]).toEqual([false, false, true, 'default']);
  });
});

describe('setStyle and applyStyleToSelection', () => {
  test('with nothing selected: the style changes, the colour is reported, one notification, no snapshot', () => {
    m = mountEngine();
    const e = m.engine;
    const used: string[] = [];
    e.onColorUsed = (c) => used.push(c);
    const n = m.notifications();
    e.setStyle({ stroke: '#ef4444' });
    expect(e.style.stroke).toBe('#ef4444');
    expect(used).toEqual(['#ef4444']);
    expect(m.notifications()).toBe(n + 1);
    expect(e.history).toHaveLength(1);
  });

  test('fill "none" reports no colour and clears the selected rectangle\'s fill in one snapshot', () => {
    m = mountEngine();
    const e = m.engine;
    const used: string[] = [];
    e.onColorUsed = (c) => used.push(c);
    const r = rect();
    e.finalize(r, 'rect');
    e.canvas.setActiveObject(r);
    e.setStyle({ fill: 'none', fillHatch: 'none' });
    expect(r.fill).toBe('transparent');
    expect(used).toEqual([]);
    expect(e.history).toHaveLength(3);
  });

  test('stroke, width, opacity, radius, font and size reach the kinds they concern', () => {
    m = mountEngine();
    const e = m.engine;
    const r = rect();
    const text = new IText('hi', { left: 100, top: 100, fill: '#111111' });
    const pencil = new Path('M 0 0 L 10 10 L 0 10 Z', { fill: '#222222' });
    e.finalize(r, 'rect');
    e.finalize(text, 'text');
    e.finalize(pencil, 'pencil');
    e.canvas.setActiveObject(new ActiveSelection([r, text, pencil], { canvas: e.canvas }));
    e.setStyle({ stroke: '#abcdef', strokeWidth: 6, opacity: 0.5, cornerRadius: 7, font: 'code', fontSize: 33 });
    expect([r.stroke, r.fill, r.strokeWidth, r.opacity, r.rx, r.ry]).toEqual(['#abcdef', '#ff0000', 6, 0.5, 7, 7]);
    expect([text.stroke, text.fill, text.fontSize, text.fontFamily]).toEqual(['#abcdef', '#abcdef', 33, "'JetBrains Mono', 'Fira Code', monospace"]);
    expect([pencil.stroke, pencil.fill]).toEqual(['#abcdef', '#abcdef']);
    // the selection box follows the wider outlines
    const sel = e.canvas.getActiveObject() as ActiveSelection;
    const union = [r, text, pencil].map((o) => o.getBoundingRect());
    expect(sel.getBoundingRect().left).toBeCloseTo(Math.min(...union.map((b) => b.left)), 6);
  });

  test('corner radius 0 gives a frame square corners; a rounded polygon is re-rounded', () => {
    m = mountEngine();
    const e = m.engine;
    const frame = rect({ rx: 14, ry: 14 });
    const tri = new Path('M 0 0 L 10 0 L 5 8 Z');
    e.tag(frame, 'frame');
    e.tag(tri, 'triangle');
    tri.qpPoly = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 5, y: 8 }];
    tri.qpRoundedPoly = true;
    e.canvas.add(frame, tri);
    const rebuild = vi.spyOn(e, 'rebuildPolyCorners');
    e.canvas.setActiveObject(new ActiveSelection([frame, tri], { canvas: e.canvas }));
    e.setStyle({ cornerRadius: 0 });
    expect([frame.rx, frame.ry]).toEqual([0, 0]);
    expect(rebuild).toHaveBeenCalledWith(tri, 0);
  });

  test('an arrow is rebuilt for a colour, not given a fill', () => {
    m = mountEngine();
    const e = m.engine;
    const arrow = rect();
    e.tag(arrow, 'arrow');
    e.canvas.add(arrow);
    e.canvas.setActiveObject(arrow);
    const restyle = vi.spyOn(e, 'restyleArrow');
    e.setStyle({ stroke: '#123456', fill: '#654321' });
    expect(restyle).toHaveBeenCalledTimes(1);
    expect([arrow.stroke, arrow.fill]).toEqual(['#00ff00', '#ff0000']);
  });

  test('a hand-drawn level only redraws: replacements become the selection, in stack order, one commit', () => {
    m = mountEngine();
    const e = m.engine;
    const a = rect();
    const b = new Ellipse({ rx: 5, ry: 5, left: 200, top: 200 });
    e.finalize(a, 'rect');
    e.finalize(b, 'circle');
    const idA = a.qpId;
    // stand-in redraw: the rectangle is replaced, the ellipse stays
    e.reSloppy = function (el: FabricObject) {
      if (el === a) {
        const n = new Path('M 0 0 L 1 1', { selectable: false, evented: false });
        n.qpKind = 'rect';
        this.replaceObject(el, n);
      }
    };
    e.canvas.setActiveObject(new ActiveSelection([b, a], { canvas: e.canvas }));
    const snapshots = e.history.length;
    const used: string[] = [];
    e.onColorUsed = (c) => used.push(c);
    e.setStyle({ sloppiness: 1, stroke: '#000000' });
    const active = e.canvas.getActiveObject() as ActiveSelection;
    const members = active.getObjects();
    expect(members).toHaveLength(2);
    expect(members[0]).toBeInstanceOf(Path);
    expect(members[0].qpId).toBe(idA);
    expect(members[1]).toBe(b);
    expect(members.every((o) => o.selectable)).toBe(true);
    expect(b.stroke).not.toBe('#000000');
    expect(e.style.stroke).toBe('#000000');
    expect(used).toEqual(['#000000']);
    expect(e.history.length).toBe(snapshots + 1);
  });

  test('nothing selected commits nothing', () => {
    m = mountEngine();
    const e = m.engine;
    // An element on the canvas but not selected: the history would drop an unchanged
    // snapshot by itself, so the commit is watched, and the element must keep its colour.
    const r = rect();
    e.finalize(r, 'rect');
    e.canvas.discardActiveObject();
    const snapshots = e.history.length;
    const commit = vi.spyOn(e, 'commit');
    e.applyStyleToSelection({ stroke: '#000000' });
    expect(commit).not.toHaveBeenCalled();
    expect(r.stroke).toBe('#00ff00');
    expect(e.history).toHaveLength(snapshots);
  });
});

describe('element operations', () => {
  test('finalize tags, sets the style opacity whatever the element had, adds on top and commits', () => {
    m = mountEngine();
    const e = m.engine;
    e.style.opacity = 0.4;
    e.canvas.add(rect());
    const r = rect({ opacity: 0.9 });
    e.finalize(r, 'rect');
    expect(r.qpId).toMatch(/^[A-Za-z0-9_-]{8}$/);
    expect(r.qpKind).toBe('rect');
    expect(r.opacity).toBe(0.4);
    expect(e.canvas.getObjects().at(-1)).toBe(r);
    expect(e.history).toHaveLength(2);
  });

  test('replaceObject keeps stack index, id, pickability and the selection', () => {
    m = mountEngine();
    const e = m.engine;
    const [a, b, c] = [rect(), rect(), rect()];
    e.canvas.add(a, b, c);
    e.tag(b, 'rect');
    b.evented = false;
    e.canvas.setActiveObject(b);
    const n = new Ellipse({ rx: 3, ry: 3 });
    e.replaceObject(b, n);
    expect(e.canvas.getObjects()).toEqual([a, n, c]);
    expect([n.qpId, n.selectable, n.evented]).toEqual([b.qpId, true, false]);
    expect(e.canvas.getActiveObject()).toBe(n);
    expect(n.qpKind).toBeUndefined();
  });

  test('replaceObject of a member of a multiple selection puts the replacement in its place there', () => {
    m = mountEngine();
    const e = m.engine;
    const [a, b] = [rect({ left: 10, top: 10 }), rect({ left: 200, top: 100 })];
    e.canvas.add(a, b);
    e.canvas.setActiveObject(new ActiveSelection([a, b], { canvas: e.canvas }));
    const n = rect({ left: 300, top: 100, fill: '#0000ff' });
    e.replaceObject(b, n);
    const sel = e.canvas.getActiveObject() as ActiveSelection;
    expect(sel.getObjects()).toEqual([a, n]);
    expect(e.canvas.getObjects()).toEqual([a, n]);
    expect(b.group).toBeUndefined();
    const written = JSON.parse(e.serialize()).objects;
    expect(written.map((r: { left: number; fill: string }) => [r.left, r.fill])).toEqual([[10, '#ff0000'], [300, '#0000ff']]);
    e.canvas.discardActiveObject();
    expect([n.left, n.top]).toEqual([300, 100]);
  });

  test('cloneCommon gives the bounding box corner and the look, nothing of scale', () => {
    m = mountEngine();
    const e = m.engine;
    const r = rect({ scaleX: 2, strokeDashArray: [4, 2], opacity: 0.7, angle: 0 });
    e.canvas.add(r);
    const o = e.cloneCommon(r);
    expect(o).toMatchObject({ left: 10, top: 10, originX: 'left', originY: 'top', stroke: '#00ff00', strokeWidth: 3, fill: '#ff0000', opacity: 0.7, angle: 0, perPixelTargetFind: true, strokeLineJoin: 'round', objectCaching: false });
    expect(o.strokeDashArray).toEqual([4, 2]);
    expect(o.strokeDashArray).not.toBe(r.strokeDashArray);
    expect(e.cloneCommon(rect()).strokeDashArray).toBeNull();
  });

  test('cancelTransient removes the previews, ends a grab and leaves pan, pinch and guides', () => {
    m = mountEngine();
    const e = m.engine;
    const [temp, ghost, grabbed] = [rect(), rect(), rect()];
    e.canvas.add(temp, ghost, grabbed);
    e.gesture = { kind: 'box', start: { x: 1, y: 1 }, preview: temp };
    e.cancelTransient();
    const pan = { kind: 'pan', last: { x: 1, y: 1 } } as const;
    e.gesture = { ...pan, under: { kind: 'polygon', points: [{ x: 1, y: 1 }], preview: ghost } };
    e.cancelTransient();
    expect(e.gesture).toEqual({ ...pan, under: { kind: 'idle' } });
    e.gesture = { kind: 'grab', element: grabbed, last: { x: 1, y: 1 }, from: { x: grabbed.left, y: grabbed.top }, moved: false };
    e.cancelTransient();
    expect(e.canvas.getObjects()).toEqual([grabbed]);
    expect([grabbed.selectable, grabbed.evented]).toEqual([false, false]);
    expect(e.gesture.kind).toBe('idle');
    const pinch = { kind: 'pinch', dist: 1, cx: 0, cy: 0 } as const;
    e.gesture = pinch;
    e.cancelTransient();
    expect(e.gesture).toBe(pinch);
  });

  test('cancelTransient ends the editing of a text', () => {
    m = mountEngine();
    const e = m.engine;
    const t = new IText('abc', { left: 50, top: 50 });
    e.canvas.add(t);
    e.canvas.setActiveObject(t);
    t.enterEditing();
    e.cancelTransient();
    expect(t.isEditing).toBe(false);
  });

  test('listeners run in subscription order and can unsubscribe', () => {
    m = mountEngine();
    const e = m.engine;
    const calls: string[] = [];
    const off = e.on(() => calls.push('a'));
    e.on(() => calls.push('b'));
    e.emit();
    off();
    e.emit();
    expect(calls).toEqual(['a', 'b', 'b']);
  });
});
