import { describe, expect, it } from 'vitest';
import { ActiveSelection, type FabricObject } from 'fabric';
import { addBoundPair, arrowsOf, drag, rigForEachTest, selectAllOf } from '../testing/diagramTestKit';
import type { CanvasEngine } from '../index';
import { mountEngine } from '../testing/mountEngine';

let engine: CanvasEngine;
rigForEachTest((r) => {
  engine = r.engine;
});

const boundPair = () => addBoundPair(engine, 100, 100);

/** The only arrow's ends against the anchors of the shapes it is bound to. */
function expectOnAnchors(a: FabricObject, b: FabricObject) {
  const [arrow] = arrowsOf(engine);
  const ends = engine.arrowEndpoints(arrow)!;
  const want = [engine.connAnchorOf(a, 'right'), engine.connAnchorOf(b, 'left')];
  [ends.p1, ends.p2].forEach((p, i) => {
    expect(p.x).toBeCloseTo(want[i].x, 3);
    expect(p.y).toBeCloseTo(want[i].y, 3);
  });
}

describe('bound arrow ends', () => {
  it('follow a nudge with the arrow keys', () => {
    const { a, b } = boundPair();
    engine.canvas.setActiveObject(b);
    engine.nudge(0, 10);
    engine.nudge(-10, 0);
    expect(engine.connAnchorOf(b, 'left')).toEqual({ x: 390, y: 160 });
    expectOnAnchors(a, b);
  });

  // On a fresh engine: the first transform's end must already be told from its steps.
  it.each([
    { action: 'rotation', control: 'mtr', by: [120, 60] },
    { action: 'scale', control: 'br', by: [80, 60] },
  ])('follow the first $action of a multiple selection holding the arrow', ({ control, by }) => {
    const { a, b } = boundPair();
    const [arrow] = arrowsOf(engine);
    selectAllOf(engine, [a, arrow, b]);
    const sel = engine.canvas.getActiveObject() as ActiveSelection;
    sel.setCoords();
    engine.canvas.renderAll();
    const handle = sel.oCoords[control];
    const before = engine.connAnchorOf(b, 'left');
    drag(engine, [handle.x, handle.y], [handle.x + by[0], handle.y + by[1]]);
    const after = engine.connAnchorOf(b, 'left');
    expect(Math.hypot(after.x - before.x, after.y - before.y)).toBeGreaterThan(5);
    expectOnAnchors(a, b);
  });
});

describe('page listeners', () => {
  it('a disposed engine leaves none behind: after a remount one key press acts once', () => {
    const first = mountEngine();
    first.unmount();
    const second = mountEngine();
    try {
      const cancels = new Map<CanvasEngine, number>();
      const proto = Object.getPrototypeOf(second.engine) as CanvasEngine;
      const own = proto.cancelTransient;
      proto.cancelTransient = function (this: CanvasEngine) {
        cancels.set(this, (cancels.get(this) ?? 0) + 1);
        return own.call(this);
      };
      try {
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      } finally {
        proto.cancelTransient = own;
      }
      expect([cancels.get(first.engine) ?? 0, cancels.get(second.engine) ?? 0]).toEqual([0, 1]);
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Shift', bubbles: true }));
      expect([first.engine.shiftDown, second.engine.shiftDown]).toEqual([false, true]);
      window.dispatchEvent(new KeyboardEvent('keyup', { key: 'Shift', bubbles: true }));
    } finally {
      second.unmount();
    }
  });
});
