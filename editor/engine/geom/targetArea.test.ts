import { describe, expect, it } from 'vitest';
import { widenCorners } from './targetArea';

const round = (ps: { x: number; y: number }[]) => ps.map((p) => [Math.round(p.x * 1e9) / 1e9, Math.round(p.y * 1e9) / 1e9]);

describe('widenCorners', () => {
  it.each([
    {
      name: 'an upright box grows by the amount on every side',
      corners: [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 4 }, { x: 0, y: 4 }],
      by: 2,
      out: [[-2, -2], [12, -2], [12, 6], [-2, 6]],
    },
    {
      name: 'a box turned a quarter grows along its own axes',
      corners: [{ x: 0, y: 0 }, { x: 0, y: 10 }, { x: -4, y: 10 }, { x: -4, y: 0 }],
      by: 1,
      out: [[1, -1], [1, 11], [-5, 11], [-5, -1]],
    },
    {
      name: 'a box of no height (a level line without stroke) grows across it too',
      corners: [{ x: 0, y: 5 }, { x: 10, y: 5 }, { x: 10, y: 5 }, { x: 0, y: 5 }],
      by: 3,
      out: [[-3, 2], [13, 2], [13, 8], [-3, 8]],
    },
    {
      name: 'a box of no size becomes a square about its point',
      corners: [{ x: 1, y: 1 }, { x: 1, y: 1 }, { x: 1, y: 1 }, { x: 1, y: 1 }],
      by: 2,
      out: [[-1, -1], [3, -1], [3, 3], [-1, 3]],
    },
  ])('$name', ({ corners, by, out }) => {
    expect(round(widenCorners(corners, by))).toEqual(out);
  });
});
