import { describe, expect, it } from 'vitest';
import { ActiveSelection, type FabricObject } from 'fabric';
import { buildArrow } from './arrows';
import { addRect, arrowsOf, click, drag, drawnArrow, mouse, rigForEachTest, storedObjects } from '../testing/diagramTestKit';
import type { CanvasEngine } from '../index';

let engine: CanvasEngine;
rigForEachTest((r) => (engine = r.engine));

const near = (a: { x: number; y: number }, b: { x: number; y: number }, digits = 6) => {
  expect(a.x).toBeCloseTo(b.x, digits);
  expect(a.y).toBeCloseTo(b.y, digits);
};

function placeArrow(x1: number, y1: number, x2: number, y2: number, binds: Partial<Pick<FabricObject, 'qpStartBind' | 'qpEndBind'>> = {}) {
  const a = buildArrow({ x1, y1, x2, y2, stroke: '#ffffff', strokeWidth: 3 });
  engine.tag(a, 'arrow');
  Object.assign(a, binds);
  engine.canvas.add(a);
  return a;
}

describe('the arrow tool', () => {
  it('makes the arrow of two presses with its shaft and apex, and stores no preview', () => {
    engine.setTool('arrow');
    click(engine, 100, 100);
    mouse(engine, 'move', 160, 100);
    expect(engine.gesturePreview()).not.toBeNull();
    expect(storedObjects(engine)).toHaveLength(0);
    click(engine, 200, 100);
    const [arrow] = arrowsOf(engine);
    const d = drawnArrow(arrow);
    near(d.shaftStart, { x: 100, y: 100 });
    near(d.shaftEnd, { x: 192.8, y: 100 });
    near(d.apex!, { x: 206, y: 100 });
    const [rec] = storedObjects(engine);
    expect(rec.qpKind).toBe('arrow');
    expect(rec.qpArrow).toEqual({ x1: 100, y1: 100, x2: 200, y2: 100, startCap: 'none', endCap: 'closed' });
    expect(engine.gesturePreview()).toBeNull();
    expect(engine.gesture.kind).toBe('idle');
    expect(engine.tool).toBe('arrow');
  });

  it('binds both ends to anchors and the start follows its shape when the shape is dragged', () => {
    const a = addRect(engine, 100, 100, 80, 60);
    const b = addRect(engine, 400, 100, 80, 60);
    engine.setTool('arrow');
    click(engine, 186, 131); // just outside a's right edge
    click(engine, 403, 128); // inside b, near its left anchor
    const [arrow] = arrowsOf(engine);
    expect(arrow.qpStartBind).toEqual({ id: a.qpId, point: 'right' });
    expect(arrow.qpEndBind).toEqual({ id: b.qpId, point: 'left' });
    expect(arrow.qpArrow).toMatchObject({ x1: 180, y1: 130, x2: 400, y2: 130 });

    engine.setTool('select');
    drag(engine, [140, 130], [140, 230]);
    const moved = arrowsOf(engine)[0];
    const ends = engine.arrowEndpoints(moved)!;
    near(ends.p1, { x: 180, y: 230 });
    near(ends.p2, { x: 400, y: 130 });
    const rec = storedObjects(engine).find((r) => r.qpKind === 'arrow')!;
    expect(rec.qpArrow).toMatchObject({ x1: 180, y1: 230, x2: 400, y2: 130 });
    expect(rec.qpStartBind).toEqual({ id: a.qpId, point: 'right' });
  });

  it('snaps to the later of two anchors at the same distance and never to frames or untagged shapes', () => {
    const left = addRect(engine, 100, 100, 50, 50);
    const right = addRect(engine, 150, 100, 50, 50);
    expect(engine.snapToConnection({ x: 150, y: 125 })?.bind).toEqual({ id: right.qpId, point: 'left' });
    right.qpKind = 'frame';
    expect(engine.snapToConnection({ x: 150, y: 125 })?.bind).toEqual({ id: left.qpId, point: 'right' });
    delete left.qpId;
    expect(engine.snapToConnection({ x: 150, y: 125 })).toBeNull();
  });
});

describe('connectors', () => {
  it('leave an arrow alone when nothing moved and keep a binding whose shape is gone', () => {
    const a = addRect(engine, 0, 0, 100, 100);
    const arrow = placeArrow(100, 50, 300, 50, { qpStartBind: { id: a.qpId!, point: 'right' } });
    engine.updateConnectors();
    expect(arrowsOf(engine)[0]).toBe(arrow);
    engine.canvas.remove(a);
    engine.updateConnectors();
    expect(arrowsOf(engine)[0]).toBe(arrow);
    expect(arrow.qpStartBind).toEqual({ id: a.qpId, point: 'right' });
  });

  it('do not re-enter and clear the guard even when the work fails', () => {
    engine.rebuildingConnectors = true;
    const a = addRect(engine, 0, 0, 100, 100);
    const arrow = placeArrow(0, 0, 300, 50, { qpStartBind: { id: a.qpId!, point: 'right' } });
    engine.updateConnectors();
    expect(arrowsOf(engine)[0]).toBe(arrow);
    engine.rebuildingConnectors = false;
    const inner = engine.updateConnectorsInner;
    engine.updateConnectorsInner = () => {
      throw new Error('boom');
    };
    expect(() => engine.updateConnectors()).toThrow('boom');
    expect(engine.rebuildingConnectors).toBe(false);
    engine.updateConnectorsInner = inner;
  });

  it('rebuild an arrow that was moved inside a multiple selection from its current ends', () => {
    const a = addRect(engine, 0, 0, 100, 100);
    const arrow = placeArrow(100, 50, 300, 50, { qpStartBind: { id: a.qpId!, point: 'right' } });
    engine.canvas.setActiveObject(arrow);
    engine.nudge(0, 40); // the arrow's own transform moves; its qpArrow is now stale
    const b = addRect(engine, 500, 0, 10, 10);
    b.set({ left: 510 }); // moving some other shape runs the update
    engine.updateConnectors();
    const ends = engine.arrowEndpoints(arrowsOf(engine)[0])!;
    near(ends.p1, { x: 100, y: 50 }); // back on the anchor
    near(ends.p2, { x: 300, y: 90 }); // the free end stays where the nudge put it
  });
});

describe('arrows inside gestures', () => {
  it('an arrow bound at both ends dragged away goes back onto its anchors at the release', () => {
    const a = addRect(engine, 0, 0, 100, 100);
    const b = addRect(engine, 400, 0, 100, 100);
    placeArrow(100, 50, 400, 50, {
      qpStartBind: { id: a.qpId!, point: 'right' },
      qpEndBind: { id: b.qpId!, point: 'left' },
    });
    drag(engine, [250, 50], [250, 250]);
    const ends = engine.arrowEndpoints(arrowsOf(engine)[0])!;
    near(ends.p1, { x: 100, y: 50 });
    near(ends.p2, { x: 400, y: 50 });
    expect(arrowsOf(engine)).toHaveLength(1);
  });

  it('a restyle of an arrow in a moved multiple selection keeps it selected at its drawn ends', () => {
    const r = addRect(engine, 0, 200, 50, 50);
    const arrow = placeArrow(100, 50, 300, 50);
    engine.canvas.setActiveObject(new ActiveSelection([r, arrow], { canvas: engine.canvas }));
    const sel = engine.canvas.getActiveObject()!;
    sel.set({ left: sel.left + 20 });
    sel.setCoords();
    engine.setStyle({ stroke: '#00ff00' });
    const members = engine.getSelection();
    expect(members).toHaveLength(2);
    const nu = members.find((m) => m.qpKind === 'arrow')!;
    expect(nu).not.toBe(arrow);
    expect(engine.firstStroke(nu)).toBe('#00ff00');
    near(engine.arrowEndpoints(nu)!.p1, { x: 120, y: 50 });
    near(engine.arrowEndpoints(nu)!.p2, { x: 320, y: 50 });
  });
});

describe('end handles', () => {
  function boundArrow() {
    const a = addRect(engine, 0, 0, 100, 100);
    const arrow = placeArrow(100, 50, 300, 50, { qpStartBind: { id: a.qpId!, point: 'right' } });
    engine.canvas.setActiveObject(arrow);
    engine.commit();
    return { a, arrow };
  }

  it('a press and release on a bound handle without a move unbinds that end in one undo step; on a free one it changes nothing', async () => {
    const { a } = boundArrow();
    const steps = engine.history.length;
    const startRing = () => {
      engine.canvas.renderAll();
      const r = engine.canvas.getRetinaScaling();
      return [...engine.canvas.getContext().getImageData(Math.round(100 * r), Math.round(55 * r), 1, 1).data.slice(0, 3)];
    };
    expect(startRing()).toEqual([0x22, 0xc5, 0x5e]);
    mouse(engine, 'down', 100, 50);
    expect(engine.gesture).toMatchObject({ kind: 'arrowEnd', which: 'start' });
    mouse(engine, 'up', 100, 50);
    expect(engine.gesture.kind).toBe('idle');
    let arrow = arrowsOf(engine)[0];
    expect(arrow.qpStartBind).toBeUndefined();
    expect(arrow.qpArrow).toMatchObject({ x1: 100, y1: 50, x2: 300, y2: 50 });
    expect(engine.selectedArrow()).toBe(arrow);
    expect(startRing()).toEqual([0x8b, 0x5c, 0xf6]);
    expect(engine.history.length).toBe(steps + 1);

    // The other end is free: pressed and let go, it changes nothing.
    mouse(engine, 'down', 300, 50);
    mouse(engine, 'up', 300, 50);
    expect(engine.history.length).toBe(steps + 1);
    await engine.undo();
    arrow = arrowsOf(engine)[0];
    expect(arrow.qpStartBind).toEqual({ id: a.qpId, point: 'right' });
  });

  it('dragging an end away unbinds it, dropping it on an anchor binds it, one undo step each', () => {
    const { a } = boundArrow();
    const b = addRect(engine, 400, 200, 50, 50);
    const steps = engine.history.length;
    drag(engine, [100, 50], [150, 300]);
    let arrow = arrowsOf(engine)[0];
    expect(arrow.qpStartBind).toBeUndefined();
    near(engine.arrowEndpoints(arrow)!.p1, { x: 150, y: 300 });
    near(engine.arrowEndpoints(arrow)!.p2, { x: 300, y: 50 });
    expect(engine.history.length).toBe(steps + 1);
    expect(engine.selectedArrow()).toBe(arrow);

    drag(engine, [300, 50], [447, 226]);
    arrow = arrowsOf(engine)[0];
    expect(arrow.qpEndBind).toEqual({ id: b.qpId, point: 'right' });
    near(engine.arrowEndpoints(arrow)!.p2, { x: 450, y: 225 });
    expect(engine.history.length).toBe(steps + 2);
    expect(engine.gesturePreview()).toBeNull();
    // The start stays free where it was dropped, and the shape it left is untouched.
    expect(arrow.qpStartBind).toBeUndefined();
    near(engine.arrowEndpoints(arrow)!.p1, { x: 150, y: 300 });
    expect([a.left, a.top, a.width, a.height, engine.canvas.getObjects().includes(a)]).toEqual([0, 0, 100, 100, true]);
  });

  it('draws a white handle per end over the drawing, green when bound and violet when free, in screen pixels', () => {
    const a = addRect(engine, 0, 0, 100, 100);
    const arrow = buildArrow({ x1: 100, y1: 50, x2: 300, y2: 50, stroke: '#ff0000', strokeWidth: 3 });
    engine.tag(arrow, 'arrow');
    arrow.qpStartBind = { id: a.qpId!, point: 'right' };
    engine.canvas.add(arrow);
    engine.canvas.setActiveObject(arrow);
    engine.canvas.setViewportTransform([2, 0, 0, 2, 10, 20]);
    engine.canvas.renderAll();
    const ctx = engine.canvas.getContext();
    const r = engine.canvas.getRetinaScaling();
    const px = (x: number, y: number) => [...ctx.getImageData(Math.round(x * r), Math.round(y * r), 1, 1).data.slice(0, 3)];
    // start at screen (210, 120), end at (610, 120); the ring is 6 px out and 2 px wide
    expect(px(210, 120)).toEqual([255, 255, 255]);
    expect(px(610, 120)).toEqual([255, 255, 255]);
    expect(px(210, 125)).toEqual([0x22, 0xc5, 0x5e]);
    expect(px(610, 125)).toEqual([0x8b, 0x5c, 0xf6]);
  });

  it('hit tests with 10 screen pixels of reach, the start first', () => {
    const arrow = placeArrow(0, 0, 6, 0);
    expect(engine.hitArrowEndpoint(arrow, { x: 3, y: 0 })).toBe('start');
    expect(engine.hitArrowEndpoint(arrow, { x: 16, y: 0 })).toBe('end');
    expect(engine.hitArrowEndpoint(arrow, { x: 17, y: 0 })).toBeNull();
    engine.canvas.setZoom(2);
    expect(engine.hitArrowEndpoint(arrow, { x: 11.5, y: 0 })).toBeNull();
  });
});

describe('rebuilds keep the drawn ends', () => {
  it('a cap change after a nudge keeps the ends and the bindings', () => {
    const a = addRect(engine, 300, 0, 100, 100);
    const arrow = placeArrow(100, 50, 300, 50, { qpEndBind: { id: a.qpId!, point: 'left' } });
    engine.canvas.setActiveObject(arrow);
    engine.nudge(10, 5);
    engine.setArrowCap('end', 'dot');
    const nu = arrowsOf(engine)[0];
    expect(nu.qpArrow).toMatchObject({ endCap: 'dot', startCap: 'none' });
    // The free end moved with the nudge; the bound one went back onto its anchor, as after a drag.
    near(engine.arrowEndpoints(nu)!.p1, { x: 110, y: 55 });
    near(engine.arrowEndpoints(nu)!.p2, { x: 300, y: 50 });
    expect(nu.qpEndBind).toEqual({ id: a.qpId, point: 'left' });
    expect(nu.qpId).toBe(arrow.qpId);
    expect(engine.style.arrowEndCap).toBe('dot');
  });

  it('a restyle after a mirror keeps the mirrored ends; a width change keeps the dash', () => {
    const arrow = placeArrow(0, 0, 100, 0);
    engine.canvas.setActiveObject(arrow);
    const c = arrow.getCenterPoint();
    engine.flipSelection('h');
    engine.setStyle({ lineStyle: 'dashed' });
    engine.setStyle({ stroke: '#ff0000', strokeWidth: 6 });
    const nu = arrowsOf(engine)[0];
    near(engine.arrowEndpoints(nu)!.p1, { x: 2 * c.x, y: 0 });
    near(engine.arrowEndpoints(nu)!.p2, { x: 2 * c.x - 100, y: 0 });
    expect(engine.firstStroke(nu)).toBe('#ff0000');
    const shaft = (nu as unknown as { getObjects(): FabricObject[] }).getObjects()[0];
    expect(shaft.strokeWidth).toBe(6);
    expect(shaft.strokeDashArray).toEqual([9, 6]);
  });

  it('scaling with the handles lengthens the arrow without thickening it', () => {
    const arrow = placeArrow(0, 0, 100, 0);
    arrow.set({ scaleX: 2, scaleY: 2 });
    engine.bakeArrowTransform(arrow);
    const nu = arrowsOf(engine)[0];
    expect(nu.scaleX).toBe(1);
    expect((nu as unknown as { getObjects(): FabricObject[] }).getObjects()[0].strokeWidth).toBe(3);
    const g = nu.qpArrow!;
    expect(g.x2 - g.x1).toBeCloseTo(200, 6);
  });
});
