import { describe, expect, it } from 'vitest';
import { ActiveSelection, FabricImage, Group, Rect, type FabricObject } from 'fabric';
import { addBoundPair, addRect, arrowsOf, mouse, rigForEachTest, selectAllOf, storedObjects, type Rig } from '../testing/diagramTestKit';
import type { CanvasEngine } from '../index';

let rig: Rig;
let engine: CanvasEngine;
rigForEachTest((r) => {
  rig = r;
  engine = r.engine;
});

const box = (o: FabricObject) => {
  const { left, top, width, height } = o.getBoundingRect();
  return { left, top, width, height };
};
const near = (a: { x: number; y: number }, b: { x: number; y: number }) => {
  expect(a.x).toBeCloseTo(b.x, 6);
  expect(a.y).toBeCloseTo(b.y, 6);
};

function addFrame(name: string | undefined, index: number, left: number) {
  const f = new Rect({ left, top: 10, width: 100, height: 80, originX: 'left', originY: 'top', strokeWidth: 0, fill: 'transparent' });
  engine.tag(f, 'frame');
  if (name !== undefined) f.qpFrameName = name;
  f.qpFrameIndex = index;
  engine.canvas.add(f);
  return f;
}

const boundPair = () => addBoundPair(engine);

describe('duplicate', () => {
  it.each([
    ['Frame 2', 'Copy of Frame 2'],
    [undefined, 'Copy of Frame'],
  ])('a frame named %s gives %s, 16 right and down', async (name, copyName) => {
    const f = addFrame(name, 1, 20);
    engine.canvas.setActiveObject(f);
    await engine.duplicateSelection();
    const copy = engine.canvas.getActiveObject()!;
    expect(copy).not.toBe(f);
    expect(copy.qpFrameName).toBe(copyName);
    expect(copy.qpId).toHaveLength(8);
    expect(copy.qpId).not.toBe(f.qpId);
    expect(box(copy)).toEqual({ ...box(f), left: box(f).left + 16, top: box(f).top + 16 });
    expect(storedObjects(engine)).toHaveLength(2);
  });

  it('copies each member of a moved multiple selection from its scene placement and selects the copies', async () => {
    const els = [addRect(engine, 0, 0, 10, 10), addRect(engine, 50, 0, 10, 10), addRect(engine, 100, 0, 10, 10)];
    selectAllOf(engine, els);
    const sel = engine.canvas.getActiveObject()!;
    sel.set({ left: sel.left + 30, top: sel.top + 5 });
    sel.setCoords();
    const sources = els.map(box);
    const steps = engine.history.length;
    await engine.duplicateSelection();
    const active = engine.canvas.getActiveObject();
    expect(active).toBeInstanceOf(ActiveSelection);
    const copies = (active as ActiveSelection).getObjects();
    expect(copies).toHaveLength(3);
    copies.forEach((c, i) => {
      const b = box(c);
      expect(b.left).toBeCloseTo(sources[i].left + 16, 9);
      expect(b.top).toBeCloseTo(sources[i].top + 16, 9);
    });
    expect(engine.history.length).toBe(steps + 1);
  });

  it('binds a copied arrow to the copies of its shapes, and leaves it unbound when they were not copied', async () => {
    const { a, b, arrow } = boundPair();
    selectAllOf(engine, [a, b, arrow]);
    await engine.duplicateSelection();
    const [ca, cb, carrow] = engine.getSelection();
    expect(carrow.qpArrow).toEqual(arrow.qpArrow);
    expect(carrow.qpArrow).not.toBe(arrow.qpArrow);
    expect(carrow.qpStartBind).toEqual({ id: ca.qpId, point: 'right' });
    expect(carrow.qpEndBind).toEqual({ id: cb.qpId, point: 'left' });
    engine.updateConnectors();
    near(engine.arrowEndpoints(arrowsOf(engine)[1])!.p1, { x: 116, y: 66 });

    engine.canvas.setActiveObject(arrow);
    await engine.duplicateSelection();
    const lone = engine.canvas.getActiveObject()!;
    expect(lone.qpStartBind).toBeUndefined();
    expect(lone.qpEndBind).toBeUndefined();
    engine.updateConnectors();
    near(engine.arrowEndpoints(engine.canvas.getActiveObject()!)!.p1, { x: 116, y: 66 });
  });

  it('fails as a whole, with no change, when one selected element cannot be made again', async () => {
    const r = addRect(engine, 0, 0, 10, 10);
    const img = document.createElement('img');
    const broken = new FabricImage(img, { left: 40, top: 0, width: 5, height: 5 });
    broken.getSrc = () => 'data:image/png;base64,AAAA';
    engine.tag(broken, 'image');
    engine.canvas.add(broken);
    selectAllOf(engine, [r, broken]);
    const steps = engine.history.length;
    await expect(engine.duplicateSelection()).rejects.toThrow(/could not be copied/);
    expect(engine.canvas.getObjects()).toHaveLength(2);
    expect(engine.history.length).toBe(steps);
  });

  it('does nothing in view-only mode or without a selection', async () => {
    const steps = engine.history.length;
    await engine.duplicateSelection();
    const r = addRect(engine, 0, 0, 10, 10);
    engine.canvas.setActiveObject(r);
    engine.setViewOnly(true);
    engine.canvas.setActiveObject(r);
    await engine.duplicateSelection();
    expect(engine.canvas.getObjects()).toHaveLength(1);
    expect(engine.history.length).toBe(steps);
  });
});

describe('copy and paste', () => {
  it('pastes 16 right and down from the sources each time, or exactly over them in place', async () => {
    const r = addRect(engine, 40, 40, 20, 20);
    engine.canvas.setActiveObject(r);
    await engine.copy();
    r.set({ left: 300 }); // moving the source after the copy changes nothing of the clip
    await engine.paste();
    const first = engine.canvas.getActiveObject()!;
    await engine.paste();
    const second = engine.canvas.getActiveObject()!;
    expect(box(first)).toMatchObject({ left: 56, top: 56 });
    expect(box(second)).toMatchObject({ left: 56, top: 56 });
    expect(first.qpId).not.toBe(second.qpId);
    engine.shiftDown = true;
    await engine.paste();
    expect(box(engine.canvas.getActiveObject()!)).toMatchObject({ left: 40, top: 40 });
    engine.shiftDown = false;
    await engine.paste(true);
    expect(box(engine.canvas.getActiveObject()!)).toMatchObject({ left: 40, top: 40 });
    expect(engine.canvas.getObjects()).toHaveLength(5);
  });

  it('copies members of a multiple selection where they stand in the scene', async () => {
    const a = addRect(engine, 0, 0, 10, 10);
    const b = addRect(engine, 100, 100, 10, 10);
    selectAllOf(engine, [a, b]);
    const sel = engine.canvas.getActiveObject()!;
    sel.set({ left: sel.left + 50 });
    sel.setCoords();
    await engine.copy();
    const recs = JSON.parse(engine.clip!) as { left: number; top: number; originX: string }[];
    expect(recs).toHaveLength(2);
    await engine.paste(true);
    const pasted = engine.getSelection().map(box);
    expect(pasted[0].left).toBeCloseTo(50, 9);
    expect(pasted[1].left).toBeCloseTo(150, 9);
    expect(pasted[1].top).toBeCloseTo(100, 9);
  });

  it('leaves a picture that no longer loads out of a paste; an unknown type fails it with no change', async () => {
    const r = addRect(engine, 0, 0, 10, 10);
    engine.canvas.setActiveObject(r);
    await engine.copy();
    const good = JSON.parse(engine.clip!) as Record<string, unknown>[];
    const broken = { ...good[0], type: 'Image', src: 'data:image/png;base64,AAAA', width: 5, height: 5 };
    engine.clip = JSON.stringify([good[0], broken]);
    await engine.paste();
    expect(engine.canvas.getObjects()).toHaveLength(2);
    expect(engine.canvas.getActiveObject()).toBeInstanceOf(Rect);

    const steps = engine.history.length;
    engine.clip = JSON.stringify([good[0], { ...good[0], type: 'Teapot' }]);
    await expect(engine.paste()).rejects.toThrow();
    expect(engine.canvas.getObjects()).toHaveLength(2);
    expect(engine.history.length).toBe(steps);
  });

  it('cut copies and deletes as one undo step; copy alone changes nothing', async () => {
    const r = addRect(engine, 0, 0, 10, 10);
    engine.commit();
    engine.canvas.setActiveObject(r);
    const steps = engine.history.length;
    await engine.copy();
    expect(engine.history.length).toBe(steps);
    await engine.cut();
    expect(engine.canvas.getObjects()).toHaveLength(0);
    expect(engine.history.length).toBe(steps + 1);
    await engine.paste();
    expect(engine.canvas.getObjects()).toHaveLength(1);
  });
});

describe('stacking, grouping and the move commands', () => {
  it('"back" leaves two selected elements at the bottom in reverse order, "front" on top in order', () => {
    const [a, b, c] = [addRect(engine, 0, 0, 5, 5), addRect(engine, 10, 0, 5, 5), addRect(engine, 20, 0, 5, 5)];
    selectAllOf(engine, [b, c]);
    engine.zorder('back');
    expect(engine.canvas.getObjects()).toEqual([c, b, a]);
    engine.zorder('front');
    expect(engine.canvas.getObjects()).toEqual([a, b, c]);
    engine.canvas.discardActiveObject();
    engine.canvas.setActiveObject(a);
    engine.zorder('forward');
    expect(engine.canvas.getObjects()).toEqual([b, a, c]);
    engine.zorder('backward');
    expect(engine.canvas.getObjects()).toEqual([a, b, c]);
  });

  it('aligns left and leaves a single element alone without an undo step', () => {
    const a = addRect(engine, 10, 0, 20, 20);
    const b = addRect(engine, 50, 40, 20, 20);
    engine.canvas.setActiveObject(b);
    const steps = engine.history.length;
    engine.align('left');
    expect(engine.history.length).toBe(steps);
    selectAllOf(engine, [a, b]);
    engine.align('left');
    expect(box(b).left).toBeCloseTo(10, 9);
    expect(box(a).left).toBeCloseTo(10, 9);
    expect(engine.history.length).toBe(steps + 1);
    expect(engine.canvas.getActiveObject()).toBeInstanceOf(ActiveSelection);
  });

  it('nudges and mirrors each element about its own centre, in scene units; bound ends follow the nudge', () => {
    const { a, b } = boundPair();
    const r = addRect(engine, 500, 0, 40, 20);
    selectAllOf(engine, [a, r]);
    engine.nudge(10, -5);
    expect(box(a)).toMatchObject({ left: 10, top: -5 });
    expect(box(r)).toMatchObject({ left: 510, top: -5 });
    const ends = engine.arrowEndpoints(arrowsOf(engine)[0])!;
    near(ends.p1, { x: 110, y: 45 });
    near(ends.p2, engine.connAnchorOf(b, 'left'));
    const before = box(r);
    // mirroring as drawn: the canvas may store a flip inside a selection as a half turn and the other flip
    const mirrored = (o: FabricObject) => {
      const m = o.calcTransformMatrix();
      return [Math.sign(m[0]), Math.sign(m[3])];
    };
    engine.flipSelection('h');
    expect(mirrored(r)).toEqual([-1, 1]);
    expect(mirrored(a)).toEqual([-1, 1]);
    expect(box(r).left).toBeCloseTo(before.left, 9);
    engine.flipSelection('v');
    expect(mirrored(r)).toEqual([-1, -1]);
  });

  it('groups a multiple selection and ungroups it with the members kept in place', () => {
    const a = addRect(engine, 0, 0, 10, 10);
    const b = addRect(engine, 100, 50, 10, 10);
    selectAllOf(engine, [a, b]);
    engine.group();
    const g = engine.canvas.getActiveObject()!;
    expect(g).toBeInstanceOf(Group);
    expect(g.qpKind).toBe('group');
    expect(engine.canvas.getObjects()).toEqual([g]);
    g.set({ left: g.left + 7 });
    engine.ungroup();
    expect(engine.canvas.getObjects()).toEqual([a, b]);
    expect(box(a).left).toBeCloseTo(7, 9);
    expect(box(b)).toMatchObject({ top: 50 });
    expect(engine.canvas.getActiveObject()).toBeInstanceOf(ActiveSelection);
  });

  it('ungroups an arrow into plain parts', () => {
    const { arrow } = boundPair();
    engine.canvas.setActiveObject(arrow);
    engine.ungroup();
    const parts = engine.getSelection();
    expect(parts).toHaveLength(2);
    expect(parts.every((p) => p.qpId === undefined && p.qpKind === undefined)).toBe(true);
  });

  it('selects every pickable element and nothing under a drawing tool', () => {
    addRect(engine, 0, 0, 5, 5);
    addRect(engine, 10, 0, 5, 5);
    engine.selectAll();
    expect(engine.getSelection()).toHaveLength(2);
    engine.setTool('rect');
    engine.selectAll();
    expect(engine.getSelection()).toHaveLength(0);
  });

  it('deletes the selection and keeps the bindings that name a deleted shape', () => {
    const { a, arrow } = boundPair();
    engine.canvas.setActiveObject(a);
    engine.deleteSelection();
    expect(engine.canvas.getObjects()).not.toContain(a);
    expect(arrow.qpStartBind).toEqual({ id: a.qpId, point: 'right' });
    expect(engine.canvas.getActiveObject()).toBeUndefined();
  });
});

describe('screen bounds and the scale reference', () => {
  it('maps the selection box to client coordinates at zoom 2 and pan (100, 50)', () => {
    rig.host.style.top = '40px';
    const r = addRect(engine, 10, 20, 30, 40);
    expect(engine.selectionScreenBounds()).toBeNull();
    engine.canvas.setActiveObject(r);
    engine.canvas.setViewportTransform([2, 0, 0, 2, 100, 50]);
    expect(engine.selectionScreenBounds()).toEqual({ left: 120, right: 180, top: 130, bottom: 210 });
  });

  it('labels an element in real units at every zoom and reports it on hover', () => {
    const ref = addRect(engine, 0, 0, 100, 50);
    const big = addRect(engine, 200, 200, 250, 40);
    let notified = 0;
    engine.on(() => notified++);
    expect(engine.scaleLabel(big)).toBeNull();
    engine.setScaleFromElement(ref, 2, 1);
    expect(engine.getScale()).toEqual({ rx: 0.02, ry: 0.02 });
    expect(notified).toBe(1);
    expect(engine.scaleLabel(big)).toBe('~ 5 \u00d7 0.8');
    engine.canvas.setZoom(3);
    expect(engine.worldDims(big)).toEqual({ w: 250, h: 40 });
    expect(engine.scaleLabel(big)).toBe('~ 5 \u00d7 0.8');
    engine.canvas.setZoom(1);

    const labels: (string | null)[] = [];
    engine.onHoverDims = (label) => labels.push(label);
    mouse(engine, 'move', 5, 590);
    mouse(engine, 'move', 300, 220);
    mouse(engine, 'move', 5, 590);
    expect(labels).toEqual(['~ 5 \u00d7 0.8', null]);

    engine.clearScale();
    expect(engine.getScale()).toBeNull();
    expect(notified).toBe(2);
  });

  it.each([
    ['an element with an empty box', 0, 50, 2, 1],
    ['a real width of 0', 100, 50, 0, 1],
    ['a negative real height', 100, 50, 2, -1],
    ['a real width that is not a number', 100, 50, Number.NaN, 1],
    ['an infinite real height', 100, 50, 2, Number.POSITIVE_INFINITY],
  ])('refuses %s and does not notify', (_n, w, h, rw, rh) => {
    const el = addRect(engine, 0, 0, w, h);
    engine.scale = { rx: 1, ry: 1 };
    let notified = 0;
    engine.on(() => notified++);
    engine.setScaleFromElement(el, rw, rh);
    expect(engine.scale).toEqual({ rx: 1, ry: 1 });
    expect(notified).toBe(0);
  });
});
