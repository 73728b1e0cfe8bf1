// One drag of anything, with the select tool or grabbed under a drawing tool, is one undo step
// that puts it back where it was.
import { describe, expect, test } from 'vitest';
import { ActiveSelection, type IText } from 'fabric';
import { addBoundPair, addRect, click, drag, mouse } from '../testing/diagramTestKit';
import type { CanvasEngine } from '../index';
import { mountsForEachTest, pngDataURL } from '../testing/mountEngine';
import { key } from '../testing/pointer';
import type { Binding, Style, ToolId } from '../core/types';

const mount = mountsForEachTest();

type Point = [number, number];

function box(e: CanvasEngine, tool: ToolId, style: Partial<Style> = {}): Point {
  e.setTool(tool);
  e.setStyle({ fill: '#3366ff', fillHatch: 'solid', sloppiness: 0, ...style });
  drag(e, [300, 200], [420, 300]);
  return [360, 250];
}

/** A line or spline through the points, finished with Escape; answers `at`, a point on it. */
function placed(e: CanvasEngine, tool: ToolId, points: Point[], at: Point): Point {
  e.setTool(tool);
  for (const [x, y] of points) click(e, x, y);
  key('Escape');
  return at;
}

function twoClickArrow(e: CanvasEngine): Point {
  e.setTool('arrow');
  click(e, 300, 300);
  mouse(e, 'move', 500, 300);
  click(e, 500, 300);
  return [400, 300];
}

/** A free arrow whose bindings name the given ids, none of them a shape that takes bindings. */
function arrowBoundTo(ids: (own: string) => [string, string]) {
  return (e: CanvasEngine): Point => {
    const at = twoClickArrow(e);
    const arrow = e.canvas.getObjects().at(-1)!;
    const [start, end] = ids(arrow.qpId!);
    arrow.set({ qpStartBind: { id: start, point: 'right' } satisfies Binding, qpEndBind: { id: end, point: 'left' } satisfies Binding });
    e.commit();
    return at;
  };
}

/** Each maker draws one element (or a selection) and answers a drawing-area pixel on it to drag by. */
const makers: [string, (e: CanvasEngine) => Point | Promise<Point>][] = [
  ['a rectangle', (e) => box(e, 'rect')],
  ['a hand-drawn rectangle', (e) => box(e, 'rect', { sloppiness: 2 })],
  ['an ellipse', (e) => box(e, 'circle')],
  ['a triangle', (e) => box(e, 'triangle')],
  ['a diamond', (e) => box(e, 'diamond')],
  ['an equal-sided polygon', (e) => box(e, 'ngon')],
  ['a free polygon', (e) => {
    e.setTool('polygon');
    e.setStyle({ polygonMode: 'freedraw', fill: '#3366ff', fillHatch: 'solid' });
    click(e, 300, 200);
    click(e, 420, 200);
    click(e, 360, 300);
    click(e, 301, 201);
    return [360, 230];
  }],
  ['a frame', (e) => {
    box(e, 'frame');
    return [300, 250];
  }],
  ['a line', (e) => placed(e, 'line', [[300, 300], [500, 300]], [400, 300])],
  ['a spline', (e) => placed(e, 'spline', [[300, 300], [400, 250], [500, 300]], [400, 250])],
  ['a pencil stroke', (e) => {
    e.setTool('pencil');
    drag(e, [300, 300], [500, 300], 10);
    return [400, 300];
  }],
  ['a text', (e) => {
    e.setTool('text');
    click(e, 400, 300);
    const text = e.canvas.getObjects().at(-1) as IText;
    text.insertChars('moved text', undefined, 0);
    text.exitEditing();
    return [400, 300];
  }],
  ['a picture', async (e) => {
    await e.addImage(pngDataURL(100, 80), 400, 300);
    return [400, 300];
  }],
  ['a free arrow', twoClickArrow],
  ['an arrow bound to missing shapes', arrowBoundTo(() => ['gone0001', 'gone0002'])],
  ['an arrow bound to itself', arrowBoundTo((own) => [own, own])],
  ['an arrow bound at its start', (e) => {
    addRect(e, 200, 250, 100, 100);
    e.setTool('arrow');
    click(e, 303, 300);
    mouse(e, 'move', 500, 300);
    click(e, 500, 300);
    return [450, 300];
  }],
  ['a group', (e) => {
    const a = addRect(e, 300, 200, 60, 60);
    const b = addRect(e, 380, 200, 60, 60);
    e.canvas.setActiveObject(new ActiveSelection([a, b], { canvas: e.canvas }));
    e.group();
    return [330, 230];
  }],
  ['a multiple selection of a shape and a free arrow', (e) => {
    twoClickArrow(e);
    const r = addRect(e, 300, 100, 60, 60);
    e.setTool('select');
    const arrow = e.canvas.getObjects().find((o) => o.qpKind === 'arrow')!;
    e.canvas.setActiveObject(new ActiveSelection([r, arrow], { canvas: e.canvas }));
    e.commit();
    // on the arrow, away from the selection's handles on its lower edge
    return [350, 300];
  }],
];

const BY: Point = [160, 100];
const moved = (p: { x: number; y: number }) => ({ x: p.x + BY[0], y: p.y + BY[1] });
const freeEnds = [{ p1: moved({ x: 300, y: 300 }), p2: moved({ x: 500, y: 300 }) }];

/** The current ends of every arrow after the drag, where the table expects arrows. */
const endsAfter: Record<string, { p1: { x: number; y: number }; p2: { x: number; y: number } }[]> = {
  'a free arrow': freeEnds,
  'an arrow bound to missing shapes': freeEnds,
  'an arrow bound to itself': freeEnds,
  // its start stays on the right anchor of the shape it is bound to
  'an arrow bound at its start': [{ p1: { x: 300, y: 300 }, p2: moved({ x: 500, y: 300 }) }],
  'a multiple selection of a shape and a free arrow': freeEnds,
};

async function dragOnce(make: (e: CanvasEngine) => Point | Promise<Point>, name: string, tool: ToolId) {
  const e = mount();
  const at = await make(e);
  e.setTool('select');
  if (!(e.canvas.getActiveObject() instanceof ActiveSelection)) key('Escape');
  e.setTool(tool);
  e.commit();
  const before = e.serialize();
  const steps = e.history.length;
  const count = e.count();

  drag(e, at, [at[0] + BY[0], at[1] + BY[1]], 6);
  const after = e.serialize();
  expect(after).not.toBe(before);
  expect(e.history.length).toBe(steps + 1);
  expect(e.hpos).toBe(steps);
  expect(e.count()).toBe(count);
  const ends = e.canvas.getObjects().filter((o) => o.qpKind === 'arrow').map((o) => e.arrowEndpoints(o)!);
  const expected = endsAfter[name] ?? [];
  expect(ends).toHaveLength(expected.length);
  ends.forEach((end, i) => {
    for (const k of ['p1', 'p2'] as const) {
      expect(end[k].x).toBeCloseTo(expected[i][k].x, 6);
      expect(end[k].y).toBeCloseTo(expected[i][k].y, 6);
    }
  });

  await e.undo();
  expect(e.serialize()).toBe(before);
  expect(e.count()).toBe(count);
  await e.redo();
  expect(e.serialize()).toBe(after);
}

describe('one drag is one undo step that puts the element back', () => {
  test.each(makers)('%s dragged with the select tool', (name, make) => dragOnce(make, name, 'select'));

  // A drawing tool's press on an element grabs that one element.
  test.each(makers.filter(([name]) => !name.includes('multiple')))(
    '%s grabbed under a drawing tool', (name, make) => dragOnce(make, name, 'rect'),
  );

  test('an arrow bound at both ends goes back onto its anchors: the scene and the history stay', () => {
    const e = mount();
    const { arrow } = addBoundPair(e, 100, 100);
    e.commit();
    const before = e.serialize();
    const steps = e.history.length;
    drag(e, [250, 150], [300, 300]);
    expect(e.serialize()).toBe(before);
    expect(e.history.length).toBe(steps);
    expect(e.canvas.getObjects().filter((o) => o.qpKind === 'arrow')).toHaveLength(1);
    expect(arrow.qpEndBind).toBeDefined();
  });
});
