import { describe, expect, it } from 'vitest';
import { nextSeedValue } from './seed';
import { jitterPoints } from './jitter';
import type { PointPair } from './point';
import { dashPattern } from './dash';

describe('nextSeedValue', () => {
  it('follows the float LCG from 1, differing from exact integer arithmetic from the second seed', () => {
    const seeds: number[] = [];
    let c = 1;
    for (let i = 0; i < 4; i++) seeds.push((c = nextSeedValue(c)));
    expect(seeds).toEqual([1103527590, 377401600, 333417792, 314102912]);
    const exact = Number((BigInt(seeds[0]) * 1103515245n + 12345n) % 2n ** 32n) & 0x7fffffff;
    expect(exact).toBe(377401575);
    expect(seeds[1]).not.toBe(exact);
  });

  it('always gives a non-negative 31-bit integer', () => {
    let c = 1;
    for (let i = 0; i < 1000; i++) {
      c = nextSeedValue(c);
      expect(Number.isInteger(c) && c >= 0 && c <= 0x7fffffff).toBe(true);
    }
  });
});

describe('jitterPoints', () => {
  const pts: PointPair[] = [[0, 0], [10, 0], [20, 5], [30, 10]];

  it('returns the very list at level 0', () => {
    expect(jitterPoints(pts, 0, 99)).toBe(pts);
  });

  it.each([
    [1, 2.5],
    [2, 5],
  ])('seed 0 at level %i moves inner points by -A and ends by -0.4A (A = %f)', (level, a) => {
    const out = jitterPoints(pts, level, 0);
    const moves = out.map(([x, y], i) => [x - pts[i][0], y - pts[i][1]]);
    const end = -0.4 * a;
    expect(moves[0][0]).toBeCloseTo(end, 12);
    expect(moves[0][1]).toBeCloseTo(end, 12);
    expect(moves[1]).toEqual([-a, -a]);
    expect(moves[2]).toEqual([-a, -a]);
    expect(moves[3][0]).toBeCloseTo(end, 12);
  });

  it('draws xorshift32 values, x then y, point by point', () => {
    const draws = [-0.9998740996233826, -0.9685051436462684, 0.23280820512045364, -0.856762730017482];
    const out = jitterPoints([[0, 0], [0, 0], [0, 0]], 2, 1);
    expect(out[0][0]).toBeCloseTo(draws[0] * 2, 12);
    expect(out[0][1]).toBeCloseTo(draws[1] * 2, 12);
    expect(out[1][0]).toBeCloseTo(draws[2] * 5, 12);
    expect(out[1][1]).toBeCloseTo(draws[3] * 5, 12);
  });

  it('moves a single point by at most 0.4A and is repeatable', () => {
    for (const seed of [1, 7, 123456, 2147483647]) {
      const [[x, y]] = jitterPoints([[5, 5]], 1, seed);
      expect(Math.abs(x - 5)).toBeLessThanOrEqual(1);
      expect(Math.abs(y - 5)).toBeLessThanOrEqual(1);
      expect(jitterPoints([[5, 5]], 1, seed)).toEqual([[x, y]]);
    }
  });
});

describe('dashPattern', () => {
  it.each([
    ['dashed', 3, [9, 6]],
    ['dotdash', 3, [9, 6, 1.5, 6]],
    ['dotted', 3, [1.5, 6]],
    ['dashed', 10, [30, 20]],
    ['solid', 3, undefined],
    ['wavy', 3, undefined],
  ])('%s at width %i', (style, w, want) => {
    expect(dashPattern(style as string, w as number)).toEqual(want);
  });
});
