import { describe, expect, it } from 'vitest';
import { distToSegment, nearEllipse, nearBoxEdges, insideQuad, pathEndPoints } from './outlineHit';
import { fitScale, clampInsets, cropRegion, shownSize } from './imageFit';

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

describe('picture maths', () => {
  it.each([
    [1600, 1200, 0.5],
    [640, 480, 1],
    [800, 10, 1],
    [0, 0, 1],
    [300, 2400, 1 / 3],
  ])('fitScale(%i, %i) = %f', (w, h, s) => {
    expect(fitScale(w, h)).toBeCloseTo(s, 12);
  });

  it.each([
    [12000, 12000, 3200, 3200],
    [3200, 1000, 3200, 1000],
    [9000, 30, 3200, 11],
    [30, 90000, 1, 3200],
    [640, 480, 640, 480],
  ])('a %i × %i picture is drawn from %i × %i pixels', (w, h, bw, bh) => {
    expect(shownSize(w, h)).toEqual({ width: bw, height: bh });
  });

  it('clamps insets to 0 … 0.45 and replaces bad numbers by 0', () => {
    expect(clampInsets({ top: 0.6, left: -1, right: Number.NaN })).toEqual({ top: 0.45, right: 0, bottom: 0, left: 0 });
  });

  it('crops from the whole picture', () => {
    expect(cropRegion(200, 100, { top: 0.1, right: 0.2, bottom: 0, left: 0.1 })).toEqual({
      cropX: 20, cropY: 10, width: 140, height: 90,
    });
  });
});
