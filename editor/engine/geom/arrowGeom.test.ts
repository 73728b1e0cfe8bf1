import { describe, expect, it } from 'vitest';
import {
  arrowHeadSize,
  arrowLayout,
  arrowShaftInset,
  anchorOf,
  capParts,
  carryEnd,
  constrainAngle,
  hitEnd,
  nearestAnchor,
  shaftMidpoint,
  type Mat,
} from './arrowGeom';

const close = (a: { x: number; y: number }, b: { x: number; y: number }) => {
  expect(a.x).toBeCloseTo(b.x, 9);
  expect(a.y).toBeCloseTo(b.y, 9);
};

describe('cap size and shaft inset', () => {
  it.each([
    [1, 8],
    [2, 8],
    [3, 12],
    [6, 24],
    [10, 40],
  ])('width %d gives S = %d', (w, S) => expect(arrowHeadSize(w)).toBe(S));

  it.each([
    ['closed', 7.2],
    ['dot', 4.8],
    ['open', 0],
    ['none', 0],
    [undefined, 0],
  ])('cap %s at S 12 insets the shaft by %d', (cap, inset) => expect(arrowShaftInset(cap, 12)).toBeCloseTo(inset, 12));
});

describe('arrowLayout', () => {
  it('(0,0)-(100,0) at width 3, none/closed: shaft to 92.8 and apex at 106', () => {
    const l = arrowLayout(0, 0, 100, 0, 3, 'none', 'closed');
    expect(l.shaft.x1).toBe(0);
    expect(l.shaft.x2).toBeCloseTo(92.8, 12);
    expect(l.startParts).toEqual([]);
    const [tri] = l.endParts;
    expect(tri).toMatchObject({ kind: 'triangle', cx: 100, cy: 0, size: 12 });
    // apex = P + S/2 along the angle turned back by 90 degrees
    const a = tri.kind === 'triangle' ? ((tri.angle - 90) * Math.PI) / 180 : NaN;
    close({ x: 100 + 6 * Math.cos(a), y: 6 * Math.sin(a) }, { x: 106, y: 0 });
  });

  it('absent caps default to none at the start and closed at the end', () => {
    const l = arrowLayout(0, 0, 10, 0, 1);
    expect([l.startCap, l.endCap]).toEqual(['none', 'closed']);
  });

  it('a zero-length arrow has a point shaft, the end cap along +x and the start cap along -x', () => {
    const l = arrowLayout(5, 5, 5, 5, 3, 'closed', 'closed');
    expect(l.shaft).toEqual({ x1: 5, y1: 5, x2: 5, y2: 5 });
    const angles = [...l.endParts, ...l.startParts].map((p) => (p.kind === 'triangle' ? p.angle : NaN));
    expect(angles[0]).toBeCloseTo(90, 9);
    expect(angles[1]).toBeCloseTo(270, 9);
  });

  it('open caps are two strokes of length S running back along the shaft', () => {
    const parts = capParts('open', 0, 0, 0, 10);
    expect(parts).toHaveLength(2);
    for (const p of parts) {
      if (p.kind !== 'stroke') throw new Error('stroke expected');
      expect(Math.hypot(p.x2, p.y2)).toBeCloseTo(10, 9);
      expect(p.x2).toBeLessThan(0);
    }
    const [a, b] = parts as { y2: number }[];
    expect(a.y2).toBeCloseTo(-b.y2, 9);
  });

  it('a dot has radius 0.4 S', () => {
    expect(capParts('dot', 1, 2, 0, 20)).toEqual([{ kind: 'dot', cx: 1, cy: 2, radius: 8 }]);
  });
});

describe('carrying stored ends through a transform', () => {
  const geom = { x1: 0, y1: 0, x2: 100, y2: 0, startCap: 'none', endCap: 'closed' };
  const c0 = { x: 53, y: 0 };
  it.each<[string, Mat, { x: number; y: number }]>([
    ['at rest', [1, 0, 0, 1, 53, 0], { x: 100, y: 0 }],
    ['moved by (10, 20)', [1, 0, 0, 1, 63, 20], { x: 110, y: 20 }],
    ['scaled twice about its centre', [2, 0, 0, 2, 53, 0], { x: 147, y: 0 }],
    ['flipped horizontally', [-1, 0, 0, 1, 53, 0], { x: 6, y: 0 }],
    ['turned 90 degrees', [0, 1, -1, 0, 53, 0], { x: 53, y: 47 }],
  ])('%s', (_name, m, end) => close(carryEnd(m, { x: geom.x2, y: geom.y2 }, c0), end));

  it('the shaft midpoint follows the insets of the caps', () => {
    close(shaftMidpoint(geom, 3), { x: 46.4, y: 0 });
    close(shaftMidpoint({ ...geom, startCap: 'dot' }, 3), { x: 48.8, y: 0 });
  });
});

describe('anchors and the connection snap', () => {
  const box = { left: 10, top: 20, width: 100, height: 50 };
  it.each([
    ['center', 60, 45],
    ['top', 60, 20],
    ['right', 110, 45],
    ['bottom', 60, 70],
    ['left', 10, 45],
    ['anything else', 60, 45],
  ])('%s', (name, x, y) => expect(anchorOf(box, name)).toEqual({ x, y }));

  it('picks the nearest anchor within reach, the later one on a tie', () => {
    const a = { id: 'AAAAAAAA', box: { left: 0, top: 0, width: 20, height: 20 } };
    const b = { id: 'BBBBBBBB', box: { left: 20, top: 0, width: 20, height: 20 } };
    // (20, 10) is the right anchor of a and the left anchor of b
    expect(nearestAnchor([a, b], { x: 20, y: 10 }, 12)?.bind).toEqual({ id: 'BBBBBBBB', point: 'left' });
    expect(nearestAnchor([a], { x: 33, y: 10 }, 12)).toBeNull();
    expect(nearestAnchor([a], { x: 32, y: 10 }, 12)?.bind.point).toBe('right');
    // a 0-size box: every anchor equal, the last of the order wins
    const dot = { id: 'CCCCCCCC', box: { left: 5, top: 5, width: 0, height: 0 } };
    expect(nearestAnchor([dot], { x: 5, y: 5 }, 12)?.bind.point).toBe('left');
  });
});

describe('constrainAngle', () => {
  const f = { x: 0, y: 0 };
  it.each([
    [{ x: 10, y: 1 }, 0],
    [{ x: 10, y: 9 }, 45],
    [{ x: -10, y: 1 }, 180],
    [{ x: 1, y: -10 }, -90],
    // exactly between 0 and 45 degrees goes to the larger multiple
    [{ x: Math.cos(Math.PI / 8), y: Math.sin(Math.PI / 8) }, 45],
  ])('%o snaps to %d degrees at the same distance', (p, deg) => {
    const q = constrainAngle(f, p, 45);
    const r = Math.hypot(p.x, p.y);
    close(q, { x: r * Math.cos((deg * Math.PI) / 180), y: r * Math.sin((deg * Math.PI) / 180) });
  });
});

describe('hitEnd', () => {
  it.each([
    [{ x: 0, y: 0 }, 'start'],
    [{ x: 4, y: 0 }, 'start'],
    [{ x: 8, y: 0 }, 'end'],
    [{ x: 30, y: 0 }, null],
  ])('%o hits %s', (p, which) => expect(hitEnd({ x: 0, y: 0 }, { x: 8, y: 0 }, p, 5)).toBe(which));
});
