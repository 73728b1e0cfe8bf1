import { describe, expect, it } from 'vitest';
import { addRect, drag, mouse, rigForEachTest, selectAllOf, storedObjects } from '../testing/diagramTestKit';
import type { FabricObject } from 'fabric';
import type { CanvasEngine } from '../index';

let engine: CanvasEngine;
rigForEachTest((r) => (engine = r.engine));

const box = (o: { getBoundingRect(): { left: number; top: number; width: number; height: number } }) => {
  const { left, top, width, height } = o.getBoundingRect();
  return { left, top, width, height };
};

describe('smart snap while dragging with the selection handles', () => {
  it('repeats the gap of a row exactly and shows a guide through the centres of the row', () => {
    addRect(engine, 100, 100, 50, 50);
    addRect(engine, 190, 100, 50, 50);
    addRect(engine, 280, 100, 50, 50);
    const moving = addRect(engine, 400, 100, 50, 50);
    mouse(engine, 'down', 425, 125);
    mouse(engine, 'move', 420, 125);
    mouse(engine, 'move', 402, 125); // left 377, 7 from the target 370
    expect(box(moving).left).toBe(370);
    // the gap guide comes first; the equal tops add a horizontal alignment guide across the view
    expect(engine.snapGuides).toHaveLength(2);
    const g = engine.snapGuides[0] as unknown as { x1: number; x2: number; y1: number; y2: number };
    expect(engine.snapGuides[0]._isGuide).toBe(true);
    expect([g.x1, g.y1, g.x2, g.y2]).toEqual([125, 125, 395, 125]);
    // a save while the guide shows holds no guide
    expect(storedObjects(engine).some((r) => r._isGuide)).toBe(false);
    expect(storedObjects(engine)).toHaveLength(4);
    mouse(engine, 'up', 402, 125);
    expect(engine.snapGuides).toHaveLength(0);
    expect(engine.canvas.getObjects().some((o) => o._isGuide)).toBe(false);
  });

  it('aligns like edges on both axes with two guides spanning the view; a left edge does not meet a right edge', () => {
    addRect(engine, 100, 100, 100, 40);
    const moving = addRect(engine, 300, 300, 30, 30);
    engine.canvas.setActiveObject(moving);
    moving.set({ left: 105, top: 145 }); // left 5 from 100; top 145 is 5 off the other's bottom, which tops never meet
    engine.smartSnap(moving);
    expect(box(moving).left).toBe(100);
    expect(box(moving).top).toBe(145);
    expect(engine.snapGuides).toHaveLength(1);
    const g = engine.snapGuides[0] as unknown as { x1: number; x2: number; y1: number; y2: number };
    expect([g.x1, g.y1 + 0, g.x2, g.y2]).toEqual([100, 0, 100, 600]);

    moving.set({ left: 203, top: 96 }); // left 3 from the other's right edge: no x snap; top 4 from its top
    engine.smartSnap(moving);
    expect(box(moving)).toMatchObject({ left: 203, top: 100 });
    expect(engine.snapGuides).toHaveLength(1);

    moving.set({ left: 136, top: 106 }); // centre 151 vs 150 and 121 vs 120
    engine.smartSnap(moving);
    expect(box(moving)).toMatchObject({ left: 135, top: 105 });
    expect(engine.snapGuides).toHaveLength(2);
  });

  it('snaps a multiple selection to elements outside it, never to its members', () => {
    const a = addRect(engine, 0, 0, 40, 40);
    const b = addRect(engine, 60, 3, 40, 40);
    addRect(engine, 200, 200, 40, 40);
    selectAllOf(engine, [a, b]);
    const sel = engine.canvas.getActiveObject()!;
    sel.set({ left: sel.left + 203, top: sel.top + 100 }); // left 203 near the outsider's 200
    engine.smartSnap(sel);
    expect(box(sel).left).toBeCloseTo(200, 9);
  });

  // Past 64 members a drag sets the members' corners only once it ends.
  it.each([2, 100])('drags a multiple selection of %i to a snap with its own corners where it is, and its members\' where they went once let go', (n) => {
    const members = Array.from({ length: n }, (_, i) => addRect(engine, 300 + (i % 10) * 40, 300 + Math.floor(i / 10) * 40, 30, 30));
    addRect(engine, 100, 100, 40, 40);
    selectAllOf(engine, members);
    const sel = engine.canvas.getActiveObject()!;
    // Handles read before the drag are kept until the member's corners are set again.
    for (const o of members) expect(o.oCoords).toEqual(o.calcOCoords());
    // On the second member, clear of the selection's handles.
    mouse(engine, 'down', 355, 315);
    mouse(engine, 'move', 350, 310);
    mouse(engine, 'move', 158, 118); // left 103, 3 from the outsider's 100
    expect(box(sel).left).toBeCloseTo(100, 9);
    expect(sel.aCoords).toEqual(sel.calcACoords());
    expect(sel.oCoords).toEqual(sel.calcOCoords());
    mouse(engine, 'up', 158, 118);
    for (const o of members) {
      expect(o.aCoords).toEqual(o.calcACoords());
      expect(o.oCoords).toEqual(o.calcOCoords());
    }
    expect(box(members[0]).left).toBeCloseTo(100, 9);
  });

  it.each([
    // Left edges meet at 400.
    ['moved', 403, 400, (o: FabricObject) => o.set({ left: 400 })],
    // Centres meet at 250: the moving square's left is 15 short of it.
    ['resized', 236, 235, (o: FabricObject) => o.set({ width: 300 })],
    ['moved as a group', 403, 400, (o: FabricObject, e: CanvasEngine) => {
      selectAllOf(e, [o]);
      e.group();
      e.canvas.getActiveObject()!.set({ left: 400 });
    }],
    // Nothing left to snap to: the moving square stays where it was put.
    ['hidden', 104, 104, (o: FabricObject) => o.set({ visible: false })],
    ['taken away', 104, 104, (o: FabricObject, e: CanvasEngine) => e.canvas.remove(o)],
    ['joined by another at 400', 403, 400, (_: FabricObject, e: CanvasEngine) => addRect(e, 400, 500, 20, 20)],
  ] as const)('snaps to where another element is after it was %s since the last snap', (_, from, to, change) => {
    const other = addRect(engine, 100, 100, 100, 40);
    const moving = addRect(engine, 300, 300, 30, 30);
    moving.set({ left: 104 });
    engine.smartSnap(moving);
    expect(box(moving).left).toBe(100);
    engine.canvas.discardActiveObject();
    change(other, engine);
    moving.set({ left: from });
    moving.setCoords();
    engine.smartSnap(moving);
    expect(box(moving).left).toBe(to);
  });

  it('does nothing with smart snap off, and switching it off removes the guides at once', () => {
    addRect(engine, 100, 100, 50, 50);
    const moving = addRect(engine, 300, 300, 50, 50);
    let notified = 0;
    engine.on(() => notified++);
    mouse(engine, 'down', 325, 325);
    mouse(engine, 'move', 320, 320);
    mouse(engine, 'move', 128, 325); // left 103
    expect(engine.snapGuides.length).toBeGreaterThan(0);
    expect(engine.toggleSnap()).toBe(false);
    expect(engine.snapGuides).toHaveLength(0);
    expect(notified).toBeGreaterThan(0);
    mouse(engine, 'move', 129, 325);
    expect(box(moving).left).toBe(104);
    expect(engine.snapGuides).toHaveLength(0);
    mouse(engine, 'up', 129, 325);
    expect(engine.toggleSnap()).toBe(true);
  });
});

describe('node snap', () => {
  it('reaches 15 screen pixels, takes the later of equal nodes, skips guides and works with smart snap off', () => {
    addRect(engine, 0, 0, 100, 100);
    expect(engine.snapToNode({ x: 115, y: 0 })).toEqual({ pt: { x: 100, y: 0 }, snapped: true });
    expect(engine.snapToNode({ x: 115.1, y: 0 }).snapped).toBe(false);
    addRect(engine, 100, 0, 50, 50); // its top-left corner is the first one's top-right
    engine.snapEnabled = false;
    expect(engine.snapToNode({ x: 101, y: 1 }).pt).toEqual({ x: 100, y: 0 });
    const guide = engine.guideLine(500, 0, 500, 100);
    engine.canvas.add(guide);
    expect(engine.snapToNode({ x: 500, y: 4 }).snapped).toBe(false);
    engine.canvas.setZoom(2);
    expect(engine.snapToNode({ x: 157.5, y: 0 }).snapped).toBe(true);
    expect(engine.snapToNode({ x: 157.6, y: 0 }).snapped).toBe(false);
  });

  it('uses the corners of a turned element', () => {
    const r = addRect(engine, 0, 0, 100, 100);
    r.rotate(45);
    r.setCoords();
    const [tl] = r.getCoords();
    expect(engine.snapToNode({ x: tl.x + 1, y: tl.y }).pt).toEqual({ x: tl.x, y: tl.y });
  });
});

describe('drag with the select tool', () => {
  it('a drawing tool grab never snaps', () => {
    const target = addRect(engine, 300, 300, 50, 50);
    addRect(engine, 100, 100, 50, 50);
    engine.setTool('rect');
    drag(engine, [325, 325], [128, 325]);
    expect(box(target).left).toBe(103);
    expect(engine.snapGuides).toHaveLength(0);
  });
});
