import { describe, expect, test } from 'vitest';
import { isNearWhite } from './color';
import { gridPositions, gridStart } from './grid';
import { clampZoom, fitTransform, unionBox, wheelZoom } from './zoom';

describe('isNearWhite', () => {
  test.each([
    ['#f0f0f4', true],
    ['#dcdcdc', false], // sums to 660
    ['#dddddd', true], // 663
    ['#fff', true],
    ['#FFF', false], // short forms other than "#fff" are not read
    ['#ffffff80', true],
    ['#000000', false],
    ['#zzzzzz', false],
    ['#ffzzzz', false],
    ['white', false],
    ['', false],
  ])('%s -> %s', (c, near) => {
    expect(isNearWhite(c)).toBe(near);
  });
});

describe('zoom', () => {
  test.each([
    [100, 0.05 * 0 + 20],
    [0, 0.05],
    [-3, 0.05],
    [1.5, 1.5],
  ])('clampZoom(%d) = %d', (z, expected) => {
    expect(clampZoom(z)).toBe(expected);
  });

  test.each([
    [1, 100, 0.999 ** 100],
    [1, -100, 0.999 ** -100],
    [20, -100, 20],
    [0.05, 500, 0.05],
  ])('wheel at zoom %d with delta %d gives %d', (z, d, expected) => {
    expect(wheelZoom(z, d)).toBeCloseTo(expected, 12);
  });

  test('fit of one 100 x 100 element in 1000 x 800 centres it at 800/180', () => {
    const vpt = fitTransform({ left: 50, top: 60, width: 100, height: 100 }, 1000, 800);
    const z = 800 / 180;
    expect(vpt[0]).toBeCloseTo(z, 12);
    expect(vpt[3]).toBeCloseTo(z, 12);
    // the box's centre lands on the area's centre
    expect(100 * z + vpt[4]).toBeCloseTo(500, 9);
    expect(110 * z + vpt[5]).toBeCloseTo(400, 9);
  });

  test('fit of a drawing 20,000 wide stops at the zoom limit, still centred', () => {
    const vpt = fitTransform({ left: -500, top: 0, width: 20000, height: 10 }, 1000, 800);
    expect(vpt[0]).toBe(0.05);
    expect(9500 * 0.05 + vpt[4]).toBeCloseTo(500, 9);
    expect(5 * 0.05 + vpt[5]).toBeCloseTo(400, 9);
  });

  test('unionBox', () => {
    expect(unionBox([])).toBeNull();
    expect(unionBox([{ left: 0, top: 0, width: 10, height: 10 }, { left: -5, top: 5, width: 2, height: 20 }]))
      .toEqual({ left: -5, top: 0, width: 15, height: 25 });
  });
});

describe('grid', () => {
  test.each([
    [-7, 10, 3],
    [13, 10, 3],
    [0, 10, 0],
    [25, 4, 1],
  ])('pan %d with step %d starts at %d', (pan, step, start) => {
    expect(gridStart(pan, step)).toBeCloseTo(start, 12);
  });

  test.each([
    ['step 3 (size 10 at zoom 0.3): nothing', 3, 0],
    ['step 4 (size 10 at zoom 0.4): drawn', 4, 25],
    ['size 0: nothing', 0, 0],
    ['NaN: nothing', Number.NaN, 0],
  ])('%s', (_n, step, count) => {
    expect(gridPositions(0, step, 100)).toHaveLength(count);
  });

  test('positions stop before the extent', () => {
    expect(gridPositions(-7, 10, 40)).toEqual([3, 13, 23, 33]);
  });
});
