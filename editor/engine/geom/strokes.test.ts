import { describe, expect, it } from 'vitest';
import { tensionPath, multiPointPath, type LinePoint } from './spline';
import { pathFromPts, simplifyIdx, penWidthFor, ribbonPath } from './pencil';
import type { PointPair } from './point';

const P = (x: number, y: number, hard = false): LinePoint => ({ x, y, hard });

describe('tensionPath', () => {
  it.each([
    ['one point', [P(0, 0)], 0.5, ''],
    ['two points stay straight whatever the tension', [P(0, 0), P(10.5, 3)], 0.9, 'M 0 0 L 10.5 3'],
    ['tension 0 is straight segments', [P(0, 0), P(10, 0), P(20, 10)], 0, 'M 0 0 L 10 0 L 20 10'],
    [
      'three points at 0.5: two cubic curves with Catmull–Rom controls',
      [P(0, 0), P(30, 0), P(30, 30)],
      0.5,
      'M 0 0 C 5.00 0.00 25.00 -5.00 30.00 0.00 C 35.00 5.00 30.00 25.00 30.00 30.00',
    ],
  ])('%s', (_n, pts, t, want) => {
    expect(tensionPath(pts, t)).toBe(want);
  });
});

describe('multiPointPath', () => {
  it('draws two points straight whatever the tension or hard flags', () => {
    expect(multiPointPath([P(1, 2, true), P(3, 4, true)], 1)).toBe('M 1 2 L 3 4');
  });

  it('makes a corner at an inner hard point: runs joined by a line-to of the shared point', () => {
    expect(multiPointPath([P(0, 0), P(10, 0, true), P(10, 10)], 0.5)).toBe('M 0 0 L 10 0 L 10 0 L 10 10');
  });

  it('ignores hard flags on the first and last points', () => {
    const pts = [P(0, 0, true), P(30, 0), P(30, 30, true)];
    expect(multiPointPath(pts, 0.5)).toBe(tensionPath(pts, 0.5));
  });

  it('curves each run separately', () => {
    const d = multiPointPath([P(0, 0), P(10, 5), P(20, 0, true), P(30, 5), P(40, 0)], 0.5);
    const [first, second] = d.split(' L ');
    expect(first).toBe(tensionPath([P(0, 0), P(10, 5), P(20, 0)], 0.5));
    expect('M ' + second).toBe(tensionPath([P(20, 0), P(30, 5), P(40, 0)], 0.5));
  });
});

describe('pathFromPts', () => {
  it.each([
    [[], 'M 0 0'],
    [[[1, 2]], 'M 1 2'],
    [[[1, 2], [3.5, 4]], 'M 1 2 L 3.5 4'],
  ] as [PointPair[], string][])('%j', (pts, want) => {
    expect(pathFromPts(pts)).toBe(want);
  });
});

describe('simplifyIdx', () => {
  it.each([
    ['fewer than three points keep all', [[0, 0], [5, 5]], [0, 1]],
    ['collinear points collapse to the ends', [[0, 0], [1, 0], [2, 0], [3, 0]], [0, 3]],
    ['a bump above the tolerance is kept', [[0, 0], [5, 2], [10, 0]], [0, 1, 2]],
    ['a bump within the tolerance goes', [[0, 0], [5, 1.2], [10, 0]], [0, 2]],
    ['equal distances keep the earliest', [[0, 0], [3, 5], [7, 5], [10, 0]], [0, 1, 2, 3]],
    ['coinciding ends measure from the end point', [[0, 0], [0, 5], [0, 0]], [0, 1, 2]],
    ['distance is to the segment, not the infinite line', [[0, 0], [20, 0.5], [10, 0]], [0, 1, 2]],
  ] as [string, PointPair[], number[]][])('%s', (_n, pts, want) => {
    expect(simplifyIdx(pts, 1.2)).toEqual(want);
  });

  it('keeps every corner of a long zigzag (deep splits, no recursion)', () => {
    const pts: PointPair[] = Array.from({ length: 10000 }, (_, i) => [i, (i % 2) * 3]);
    expect(simplifyIdx(pts, 1.2)).toHaveLength(10000);
  });
});

describe('penWidthFor', () => {
  it.each([
    ['mouse at rest', 0, undefined, 1.7],
    ['mouse at 1.1 units/ms', 1.1, { pointerType: 'mouse', pressure: 0.5 }, 1.075],
    ['mouse at 2.2 units/ms', 2.2, undefined, 0.45],
    ['mouse faster', 9, undefined, 0.45],
    ['pen pressure 0.5', 5, { pointerType: 'pen', pressure: 0.5 }, 1.05],
    ['pen pressure 1', 0, { pointerType: 'pen', pressure: 1 }, 1.7],
    ['pen light touch', 0, { pointerType: 'pen', pressure: 0.01 }, 0.45],
    ['pen without pressure goes by speed', 0, { pointerType: 'pen', pressure: 0 }, 1.7],
    ['touch ignores its pressure', 2.2, { pointerType: 'touch', pressure: 1 }, 0.45],
  ])('%s', (_n, v, sample, factor) => {
    expect(penWidthFor(v, 3, sample)).toBeCloseTo(factor * 3, 9);
  });
});

describe('ribbonPath', () => {
  it('is empty below two points', () => {
    expect(ribbonPath([[0, 0]], [2], 3)).toBe('');
  });

  it('offsets each point by half its width along the normal, left side out, right side back', () => {
    expect(ribbonPath([[0, 0], [10, 0], [20, 0]], [2, 4, 6], 3)).toBe(
      'M 0.00 1.00 L 10.00 2.00 L 20.00 3.00 L 20.00 -3.00 L 10.00 -2.00 L 0.00 -1.00 Z',
    );
  });

  it('uses the last width, then the fallback, for points without one', () => {
    expect(ribbonPath([[0, 0], [0, 10]], [4], 3)).toBe('M -2.00 0.00 L -2.00 10.00 L 2.00 10.00 L 2.00 0.00 Z');
    expect(ribbonPath([[0, 0], [0, 10]], [], 3)).toBe('M -1.50 0.00 L -1.50 10.00 L 1.50 10.00 L 1.50 0.00 Z');
  });

  it('survives coinciding points', () => {
    expect(ribbonPath([[5, 5], [5, 5]], [2, 2], 3)).not.toMatch(/NaN/);
  });
});
