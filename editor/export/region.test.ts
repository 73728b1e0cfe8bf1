import { describe, expect, test } from 'vitest';
import { contentRegion, padRegion, pixelSize, unionBoxes } from './region';

describe('contentRegion', () => {
  test.each([
    { name: 'empty drawing takes the view size', boxes: [], view: [1600, 900], want: { left: 0, top: 0, width: 1600, height: 900 } },
    { name: 'one box padded by 24', boxes: [{ left: 100, top: 50, width: 200, height: 100 }], view: [1, 1], want: { left: 76, top: 26, width: 248, height: 148 } },
    {
      name: 'union of boxes apart, negative coordinates',
      boxes: [
        { left: -50, top: 10, width: 10, height: 10 },
        { left: 100, top: -20, width: 5, height: 200 },
      ],
      view: [1, 1],
      want: { left: -74, top: -44, width: 203, height: 248 },
    },
  ])('$name', ({ boxes, view, want }) => {
    expect(contentRegion(boxes, view[0], view[1])).toEqual(want);
  });
});

test('unionBoxes of nothing is null; padRegion grows each side', () => {
  expect(unionBoxes([])).toBeNull();
  expect(padRegion({ left: 10, top: 10, width: 5, height: 5 }, 12)).toEqual({ left: -2, top: -2, width: 29, height: 29 });
});

test.each([
  { w: 100.6, h: 50, m: 2, want: { width: 201, height: 100 } },
  { w: 100.6, h: 50.3, m: 1, want: { width: 100, height: 50 } },
  { w: 33.3, h: 10.26, m: 4, want: { width: 133, height: 41 } },
  { w: 800, h: 1250000, m: 240 / 1250000, want: { width: 1, height: 240 } },
  { w: 0, h: 10, m: 1, want: { width: 0, height: 10 } },
])('pixelSize drops fractions but keeps a side that is there: $w × $h at $m', ({ w, h, m, want }) => {
  expect(pixelSize({ left: 0, top: 0, width: w, height: h }, m)).toEqual(want);
});
