import { expect, test } from 'vitest';
import { boxCorners, ellipseEntity, layerFor, negateY, pathEndPoints, textLines, textPlacement } from './dxfMath';

test.each([
  ['line', 'Lines', 5],
  ['arrow', 'Arrows', 1],
  ['rect', 'Rectangles', 3],
  ['circle', 'Circles', 4],
  ['triangle', 'Polygons', 3],
  ['diamond', 'Polygons', 3],
  ['ngon', 'Polygons', 3],
  ['spline', 'Splines', 6],
  ['pencil', 'Pencil', 2],
  ['text', 'Text', 7],
  ['group', 'Plotch', 7],
  [undefined, 'Plotch', 7],
  ['toString', 'Plotch', 7],
])('layerFor(%s) → %s %s', (kind, name, color) => {
  expect(layerFor(kind)).toEqual({ name, color });
});

test.each([
  { name: 'near-round becomes a circle', box: { left: 0, top: 0, width: 100, height: 100.8 }, want: { type: 'CIRCLE', x: 50, y: -50.4, r: 50 } },
  { name: 'tall ellipse has its major axis along y', box: { left: 0, top: 0, width: 100, height: 102 }, want: { type: 'ELLIPSE', x: 50, y: -51, majorX: 0, majorY: 51, ratio: 50 / 51 } },
  { name: 'wide ellipse has its major axis along x', box: { left: 10, top: 10, width: 80, height: 40 }, want: { type: 'ELLIPSE', x: 50, y: -30, majorX: 40, majorY: 0, ratio: 0.5 } },
])('$name', ({ box, want }) => {
  expect(ellipseEntity(box)).toEqual(want);
});

test('rectangle box becomes its corners, y negated', () => {
  expect(boxCorners({ left: 10, top: 20, width: 30, height: 40 }).map(negateY)).toEqual([
    { x: 10, y: -20 },
    { x: 40, y: -20 },
    { x: 40, y: -60 },
    { x: 10, y: -60 },
  ]);
});

test.each([
  { name: 'font size times vertical scale', size: 20, scale: 1.5, want: { x: 5, y: -60, height: 30 } },
  { name: 'missing scale counts 1', size: 20, scale: undefined, want: { x: 5, y: -60, height: 20 } },
  { name: 'no font size: 0.8 of the box', size: undefined, scale: 2, want: { x: 5, y: -60, height: 40 } },
])('text $name', ({ size, scale, want }) => {
  expect(textPlacement({ left: 5, top: 10, width: 100, height: 50 }, size, scale)).toEqual(want);
});

test('multi-line text: one entry per line, the last on the baseline', () => {
  const lines = textLines('a\nb\nc', { x: 0, y: -100, height: 10 }, 12);
  expect(lines.map((l) => [l.value, l.y])).toEqual([
    ['a', -76],
    ['b', -88],
    ['c', -100],
  ]);
});

test('path end points skip closes and commands without a point', () => {
  expect(
    pathEndPoints([
      ['M', 0, 0],
      ['C', 1, 1, 2, 2, 3, 4],
      ['Q', 5, 5, 6, 7],
      ['L', 8, 9],
      ['Z'],
      ['z'],
    ]),
  ).toEqual([
    { x: 0, y: 0 },
    { x: 3, y: 4 },
    { x: 6, y: 7 },
    { x: 8, y: 9 },
  ]);
});
