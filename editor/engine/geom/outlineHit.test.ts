import { describe, expect, it } from 'vitest';
import { distToSegment, nearEllipse, nearBoxEdges, insideQuad, pathEndPoints } from './outlineHit';

describe('outline hit maths', () => {
  it.each([
    [{ x: 5, y: 3 }, { x: 0, y: 0 }, { x: 10, y: 0 }, 3],
    [{ x: -3, y: 4 }, { x: 0, y: 0 }, { x: 10, y: 0 }, 5],
    [{ x: 13, y: -4 }, { x: 0, y: 0 }, { x: 10, y: 0 }, 5],
    [{ x: 3, y: 4 }, { x: 0, y: 0 }, { x: 0, y: 0 }, 5],
  ])('distToSegment(%o) = %i', (p, a, b, d) => {
    expect(distToSegment(p, a, b)).toBeCloseTo(d, 12);
  });

  const box = { left: 0, top: 0, width: 100, height: 50 };
  it.each([
    [{ x: 100, y: 25 }, 1, true],
    [{ x: 103, y: 25 }, 4, true],
    [{ x: 50, y: 25 }, 4, false],
    [{ x: 50, y: 0 }, 1, true],
    [{ x: 50, y: 45 }, 4, false],
  ])('nearEllipse %o within %i: %s', (p, t, want) => {
    expect(nearEllipse(box, p, t)).toBe(want);
  });

  it('never finds a degenerate ellipse', () => {
    expect(nearEllipse({ left: 0, top: 0, width: 1, height: 50 }, { x: 0.5, y: 0 }, 10)).toBe(false);
  });

  it.each([
    [{ x: 2, y: 25 }, true],
    [{ x: 50, y: 52 }, true],
    [{ x: 50, y: 25 }, false],
    [{ x: 104, y: 25 }, false],
    [{ x: 102, y: -2 }, true],
    [{ x: 0, y: 60 }, false],
  ])('nearBoxEdges %o: %s', (p, want) => {
    expect(nearBoxEdges(box, p, 3)).toBe(want);
  });

  it('tests points inside a turned quadrilateral', () => {
    const diamond = [{ x: 0, y: -10 }, { x: 10, y: 0 }, { x: 0, y: 10 }, { x: -10, y: 0 }];
    expect(insideQuad(diamond, { x: 0, y: 0 })).toBe(true);
    expect(insideQuad(diamond, { x: 6, y: 6 })).toBe(false);
    expect(insideQuad([...diamond].reverse(), { x: 4, y: 4 })).toBe(true);
  });

  it('takes the end point of every command but close', () => {
    expect(pathEndPoints([['M', 1, 2], ['Q', 5, 5, 3, 4], ['C', 0, 0, 0, 0, 7, 8], ['Z']])).toEqual([
      { x: 1, y: 2 }, { x: 3, y: 4 }, { x: 7, y: 8 },
    ]);
  });
});
