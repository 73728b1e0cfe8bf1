import { afterEach, describe, expect, test } from 'vitest';
import type { CanvasEngine, ToolId } from '../index';
import { mountEngine, type Mounted } from '../testing/mountEngine';
import { fire, key } from '../testing/pointer';
import { addBoundPair } from '../testing/diagramTestKit';

let m: Mounted | undefined;
afterEach(() => {
  m?.unmount();
  m = undefined;
});

function touches(type: string, points: [number, number][]) {
  const list = points.map(([x, y], i) => new Touch({ identifier: i + 1, target: m!.host, clientX: x, clientY: y, pageX: x, pageY: y }));
  m!.host.dispatchEvent(new TouchEvent(type, { touches: list, changedTouches: list, cancelable: true, bubbles: true }));
}

interface GestureCase {
  tool: ToolId;
  /** Starts the gesture and leaves it under way; returns where the pointer is and its button. */
  start(e: CanvasEngine): { at: [number, number]; button?: number };
  /** The interrupts it is tested with, when not all of them. */
  only?: string[];
}

// Two squares at (100, 100) and (400, 100) with an arrow bound to both, from (200, 150) to (400, 150).
const gestures: Record<string, GestureCase> = {
  'a box being drawn': { tool: 'rect', start: (e) => press(e, [600, 400], [700, 500]) },
  'an equal-sided polygon being drawn': { tool: 'ngon', start: (e) => press(e, [600, 400], [660, 450]) },
  'a free polygon placed corner by corner': {
    tool: 'polygon',
    start: (e) => clicks(e, [[600, 400], [700, 400]], [650, 500]),
  },
  'a line placed point by point': { tool: 'line', start: (e) => clicks(e, [[600, 400]], [700, 450]) },
  'an arrow with its first end placed': { tool: 'arrow', start: (e) => clicks(e, [[600, 400]], [700, 450]) },
  'a pencil stroke': { tool: 'pencil', start: (e) => press(e, [600, 400], [640, 420], [680, 400]) },
  'erasing over empty ground': { tool: 'eraser', start: (e) => press(e, [700, 600], [720, 620]) },
  'a square grabbed and moved under a drawing tool': { tool: 'diamond', start: (e) => press(e, [150, 150], [180, 190], [230, 260]) },
  'an arrow end dragged off its square': {
    tool: 'select',
    start(e) {
      const arrow = e.canvas.getObjects().find((o) => o.qpKind === 'arrow')!;
      e.canvas.setActiveObject(arrow);
      e.canvas.renderAll();
      return press(e, [400, 150], [450, 250], [480, 320]);
    },
  },
  'a pan': {
    tool: 'line',
    start(e) {
      fire(e, 'mousedown', 600, 600, { button: 1 });
      fire(e, 'mousemove', 650, 640, { button: 1 });
      return { at: [650, 640], button: 1 };
    },
    // Escape and a change of tool leave the view moving: they end the tool's gesture only.
    only: ['the window losing the focus', 'a second pointer'],
  },
  'a pinch': {
    tool: 'select',
    start() {
      touches('touchstart', [[400, 400], [500, 400]]);
      touches('touchmove', [[350, 400], [550, 400]]);
      return { at: [450, 400] };
    },
    only: ['the window losing the focus'],
  },
};

function press(e: CanvasEngine, from: [number, number], ...moves: [number, number][]) {
  e.canvas.renderAll();
  fire(e, 'mousedown', ...from);
  for (const p of moves) fire(e, 'mousemove', ...p);
  return { at: moves.at(-1) ?? from };
}

function clicks(e: CanvasEngine, points: [number, number][], then: [number, number]) {
  for (const p of points) {
    fire(e, 'mousedown', ...p);
    fire(e, 'mouseup', ...p);
  }
  fire(e, 'mousemove', ...then, { button: 0 });
  return { at: then };
}

const interrupts: Record<string, (e: CanvasEngine) => void> = {
  Escape: () => key('Escape'),
  'a change of tool': (e) => e.setTool(e.tool === 'select' ? 'rect' : 'select'),
  'the window losing the focus': () => window.dispatchEvent(new Event('blur')),
  'a second pointer': () => {
    touches('touchstart', [[300, 500], [360, 500]]);
    touches('touchend', []);
  },
};

const cases = Object.entries(gestures).flatMap(([gesture, g]) =>
  Object.keys(interrupts)
    .filter((i) => !g.only || g.only.includes(i))
    .map((interrupt) => ({ gesture, interrupt })),
);

describe('an interrupted gesture', () => {
  test.each(cases)('$gesture, interrupted by $interrupt, returns to idle and leaves nothing behind', ({ gesture, interrupt }) => {
    m = mountEngine();
    const e = m.engine;
    addBoundPair(e, 100, 100);
    e.commit();
    const g = gestures[gesture];
    e.setTool(g.tool);
    const scene = () => JSON.stringify(e.toSceneJSON().objects);
    const before = { scene: scene(), count: e.canvas.getObjects().length, steps: [e.history.length, e.hpos] };

    const { at, button = 0 } = g.start(e);
    expect(e.gesture.kind).not.toBe('idle');
    interrupts[interrupt](e);
    expect(e.gesture).toEqual({ kind: 'idle' });
    // the pointer released and moved on afterwards finds nothing to go on with
    fire(e, 'mouseup', ...at, { button });
    fire(e, 'mousemove', at[0] + 30, at[1] + 20);

    expect(e.gesture).toEqual({ kind: 'idle' });
    expect(e.gesturePreview()).toBeNull();
    expect(e.canvas.getObjects().length).toBe(before.count);
    expect(scene()).toBe(before.scene);
    expect([e.history.length, e.hpos]).toEqual(before.steps);
    expect(e.canvas.defaultCursor).not.toBe('grabbing');
  });
});
