import { describe, expect, it } from 'vitest';
import { roundedPolyPath } from './roundedPoly';
import { rectFromDrag, equilateralPts, constrainAngleTo } from './dragBox';

const tri = [{ x: 50, y: 0 }, { x: 100, y: 80 }, { x: 0, y: 80 }];

/** The numbers of a path, command by command. */
function cmds(d: string): (string | number)[][] {
  return (d.match(/[A-Za-z][^A-Za-z]*/g) ?? []).map((s) => {
    const [op, ...nums] = s.trim().split(/\s+/);
    return [op, ...nums.map(Number)];
  });
}

describe('roundedPolyPath', () => {
  it('is empty below three points', () => {
    expect(roundedPolyPath(tri.slice(0, 2), 10)).toBe('');
  });

  it('writes the plain polygon, unrounded numbers, at radius 0', () => {
    expect(roundedPolyPath([{ x: 0.125, y: 0 }, { x: 10, y: 0 }, { x: 0, y: 10 }], 0)).toBe('M 0.125 0 L 10 0 L 0 10 Z');
  });

  it('writes every number with exactly two decimals when rounded', () => {
    const d = roundedPolyPath(tri, 14);
    expect(d.startsWith('M ')).toBe(true);
    expect(d.endsWith(' Z')).toBe(true);
    for (const n of d.replace(/[MLQZ]/g, ' ').trim().split(/\s+/)) expect(n).toMatch(/^-?\d+\.\d\d$/);
    expect(cmds(d).map((c) => c[0]).join('')).toBe('MQLQLQZ');
  });

  it('cuts every corner back by the radius along both edges', () => {
    const c = cmds(roundedPolyPath(tri, 14));
    // Corner 1 at (100, 80): entry along the edge from the apex, exit towards (0, 80).
    const [, ex, ey] = c[2];
    const [, qx, qy, xx, xy] = c[3];
    expect([qx, qy]).toEqual([100, 80]);
    expect(Math.hypot((ex as number) - 100, (ey as number) - 80)).toBeCloseTo(14, 1);
    expect([xx, xy]).toEqual([86, 80]);
  });

  it('limits the cut to half the shorter adjacent edge, so cuts meet at midpoints', () => {
    const c = cmds(roundedPolyPath(tri, 200));
    // The slanted edges are the shorter ones: the apex's exit and the next corner's entry meet halfway.
    expect(c[1].slice(3)).toEqual([75, 40]);
    expect(c[2].slice(1)).toEqual([75, 40]);
    // The bottom edge is longer than the cut, so a straight piece remains between its corners.
    expect(c[3].slice(3)).toEqual([52.83, 80]);
  });

  it('treats a zero-length edge as length 1 instead of dividing by zero', () => {
    const d = roundedPolyPath([{ x: 0, y: 0 }, { x: 0, y: 0 }, { x: 10, y: 0 }, { x: 0, y: 10 }], 5);
    expect(d).not.toMatch(/NaN|Infinity/);
  });
});

describe('rectFromDrag', () => {
  it.each([
    ['plain, drag up-left', { x: 100, y: 100 }, { x: 40, y: 70 }, false, false, { x: 40, y: 70, w: 60, h: 30 }],
    ['shift, towards the lower left', { x: 0, y: 0 }, { x: -30, y: 10 }, true, false, { x: -30, y: 0, w: 30, h: 30 }],
    ['alt, from the centre', { x: 0, y: 0 }, { x: 30, y: 10 }, false, true, { x: -30, y: -10, w: 60, h: 20 }],
    ['shift and alt, centred square', { x: 0, y: 0 }, { x: 30, y: -10 }, true, true, { x: -30, y: -30, w: 60, h: 60 }],
    ['no movement', { x: 5, y: 5 }, { x: 5, y: 5 }, false, false, { x: 5, y: 5, w: 0, h: 0 }],
  ])('%s', (_n, s, p, shift, alt, want) => {
    expect(rectFromDrag(s, p, shift, alt)).toEqual(want);
  });
});

describe('equilateralPts', () => {
  it('puts the first vertex straight above the centre and goes clockwise on screen', () => {
    const pts = equilateralPts(10, 20, 50, 6);
    expect(pts).toHaveLength(6);
    expect(pts[0].x).toBeCloseTo(10, 9);
    expect(pts[0].y).toBeCloseTo(-30, 9);
    expect(pts[1].x).toBeGreaterThan(10); // clockwise: to the right next
    for (const p of pts) expect(Math.hypot(p.x - 10, p.y - 20)).toBeCloseTo(50, 9);
  });
});

describe('constrainAngleTo', () => {
  it.each([
    [{ x: 10, y: 1 }, 0],
    [{ x: 10, y: 9 }, 45],
    [{ x: -1, y: 10 }, 90],
    [{ x: -10, y: -9 }, -135],
  ])('rounds %o to %i degrees keeping the distance', (p, deg) => {
    const q = constrainAngleTo({ x: 0, y: 0 }, p, 45);
    expect(Math.hypot(q.x, q.y)).toBeCloseTo(Math.hypot(p.x, p.y), 9);
    expect((Math.atan2(q.y, q.x) * 180) / Math.PI).toBeCloseTo(deg, 9);
  });
});
