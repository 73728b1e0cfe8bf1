import { describe, expect, it } from 'vitest';
import { alignSnap, cornerNodes, nearestNode, visibleScene } from './snapMath';
import { gapSnap } from './gapSnap';

const box = (left: number, top: number, width: number, height: number) => ({ left, top, width, height });

describe('node snap', () => {
  it('gives corners, edge midpoints and the centre, in that order', () => {
    const n = cornerNodes({ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 20 }, { x: 0, y: 20 });
    expect(n).toEqual([
      { x: 0, y: 0 },
      { x: 10, y: 0 },
      { x: 10, y: 20 },
      { x: 0, y: 20 },
      { x: 5, y: 0 },
      { x: 10, y: 10 },
      { x: 5, y: 20 },
      { x: 0, y: 10 },
      { x: 5, y: 10 },
    ]);
  });

  it.each([
    ['15 away at zoom 1 snaps', 15, 15, true],
    ['15.1 away at zoom 1 does not', 15.1, 15, false],
    ['7.5 away at zoom 2 snaps', 7.5, 7.5, true],
    ['8 away at zoom 2 does not', 8, 7.5, false],
  ])('%s', (_n, dist, reach, snapped) => {
    const r = nearestNode([{ x: 0, y: 0 }], { x: dist, y: 0 }, reach);
    expect(r.snapped).toBe(snapped);
    expect(r.pt).toEqual(snapped ? { x: 0, y: 0 } : { x: dist, y: 0 });
  });

  it('takes the later of two nodes at the same distance', () => {
    const r = nearestNode([{ x: -5, y: 0 }, { x: 5, y: 0 }], { x: 0, y: 0 }, 15);
    expect(r.pt).toEqual({ x: 5, y: 0 });
  });
});

describe('alignment snap', () => {
  const other = box(100, 100, 50, 50);
  it.each([
    ['left edge to left edge', box(103, 300, 30, 30), 8, { dx: -3, dy: 0, guideX: 100, guideY: null }],
    ['left edge near a right edge does not snap', box(155, 300, 30, 30), 4, { dx: 0, dy: 0, guideX: null, guideY: null }],
    ['right edge to right edge', box(122, 300, 30, 30), 8, { dx: -2, dy: 0, guideX: 150, guideY: null }],
    ['centres on both axes', box(113, 113, 30, 30), 8, { dx: -3, dy: -3, guideX: 125, guideY: 125 }],
    ['out of reach', box(300, 300, 30, 30), 8, { dx: 0, dy: 0, guideX: null, guideY: null }],
  ])('%s', (_n, moving, t, want) => expect(alignSnap(moving, [other], t)).toEqual(want));

  it('keeps the first pair among equal distances and prefers a strictly closer later one', () => {
    // only the left edges are in reach: 204 and 200 are both 2 away from 202
    const b = box(204, 0, 100, 10);
    const c = box(200, 50, 100, 10);
    expect(alignSnap(box(202, 500, 10, 10), [b, c], 8).guideX).toBe(204);
    expect(alignSnap(box(202, 500, 10, 10), [b, c, box(201.5, 90, 100, 10)], 8).guideX).toBe(201.5);
  });

  it('maps the view to the scene', () => {
    expect(visibleScene(800, 600, 2, 100, -50)).toEqual({ left: -50, right: 350, top: 25, bottom: 325 });
  });
});

describe('equal-gap snap', () => {
  const row = [box(0, 0, 50, 50), box(90, 0, 50, 50), box(180, 0, 50, 50)];
  it('places a box the row gap after the last one and draws the guide through the centres', () => {
    const r = gapSnap(box(275, 0, 50, 50), row, 'x', 8);
    expect(r?.delta).toBe(-5);
    expect(r?.guide).toEqual({ x1: 25, y1: 25, x2: 295, y2: 25 });
  });

  it('places a box the row gap before the first one', () => {
    expect(gapSnap(box(-93, 10, 50, 50), row, 'x', 8)?.delta).toBe(3);
  });

  it('works on the y axis with a vertical guide', () => {
    const col = [box(0, 0, 20, 10), box(0, 30, 20, 10)];
    const r = gapSnap(box(5, 62, 20, 10), col, 'y', 8);
    expect(r?.delta).toBe(-2);
    expect(r?.guide).toEqual({ x1: 15, y1: 5, x2: 15, y2: 65 });
  });

  it.each([
    ['touching neighbours', [box(0, 0, 50, 50), box(50, 0, 50, 50)], box(100, 0, 50, 50)],
    ['overlapping neighbours', [box(0, 0, 50, 50), box(40, 0, 50, 50)], box(95, 0, 50, 50)],
    ['a single box in the band', [box(0, 0, 50, 50), box(90, 200, 50, 50)], box(180, 0, 50, 50)],
    ['a row that only touches the band', [box(0, 50, 50, 50), box(90, 50, 50, 50)], box(180, 0, 50, 50)],
    ['out of reach', row, box(300, 0, 50, 50)],
  ])('%s give no snap', (_n, boxes, moving) => expect(gapSnap(moving, boxes, 'x', 8)).toBeNull());

  // Gaps 10 (A-B), 30 (B-C) and 5 (C-D): the box between B and C is in reach of two
  // targets at once, 40 (the A-B gap after B) and 45 (the C-D gap before C).
  const spaced = [box(0, 0, 10, 10), box(20, 0, 10, 10), box(60, 0, 10, 10), box(75, 0, 10, 10)];
  it.each([
    ['the closer one found last', spaced, 43, 2],
    ['the closer one found first', spaced, 41.5, -1.5],
    // targets after pairs: 40 (gap 10), 126 (gap 3)... moving at left 128 → 126 is nearest
    ['one of several gaps in reach', [box(0, 0, 10, 10), box(20, 0, 10, 10), box(100, 0, 10, 10), box(113, 0, 10, 10)], 128, -2],
  ])('takes the closest target when several gaps are in reach: %s', (_n, boxes, left, delta) => {
    expect(gapSnap(box(left, 0, 10, 10), boxes, 'x', 8)?.delta).toBe(delta);
  });
});
