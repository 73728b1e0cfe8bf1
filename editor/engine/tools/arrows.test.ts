import { Circle, Group, Line, Triangle, util, type FabricObject } from 'fabric';
import { describe, expect, it } from 'vitest';
import { CanvasEngine } from '../core/CanvasEngine';
import { buildArrow } from './arrows';
import type { Point } from '../geom/point';

const toScene = (part: FabricObject, p: Point): Point => util.transformPoint(p as never, part.calcTransformMatrix());
const near = (a: Point, b: Point) => {
  expect(a.x).toBeCloseTo(b.x, 6);
  expect(a.y).toBeCloseTo(b.y, 6);
};
const ends = (arrow: FabricObject) => CanvasEngine.prototype.arrowEndpoints.call(null as never, arrow);

function shaftEnds(arrow: Group): [Point, Point] {
  const shaft = arrow.getObjects()[0] as Line;
  const p = shaft.calcLinePoints();
  return [toScene(shaft, { x: p.x1, y: p.y1 }), toScene(shaft, { x: p.x2, y: p.y2 })];
}

describe('buildArrow', () => {
  it('(0,0)-(100,0) at width 3 with none/closed: shaft to 92.8, apex at 106, base at 94 ± 6', () => {
    const a = buildArrow({ x1: 0, y1: 0, x2: 100, y2: 0, stroke: '#ff0000', strokeWidth: 3 });
    const parts = a.getObjects();
    expect(parts).toHaveLength(2);
    const [s0, s1] = shaftEnds(a);
    near(s0, { x: 0, y: 0 });
    near(s1, { x: 92.8, y: 0 });
    const tri = parts[1] as Triangle;
    expect(tri).toBeInstanceOf(Triangle);
    expect(tri.fill).toBe('#ff0000');
    near(toScene(tri, { x: 0, y: -6 }), { x: 106, y: 0 });
    near(toScene(tri, { x: -6, y: 6 }), { x: 94, y: -6 });
    near(toScene(tri, { x: 6, y: 6 }), { x: 94, y: 6 });
    expect(a.qpArrow).toEqual({ x1: 0, y1: 0, x2: 100, y2: 0, startCap: 'none', endCap: 'closed' });
    expect(a.strokeWidth).toBe(0);
    expect(a.qpKind).toBeUndefined();
    expect(a.qpId).toBeUndefined();
  });

  it('orders the parts shaft, end cap, start cap and carries dash and opacity', () => {
    const a = buildArrow({
      x1: 0, y1: 0, x2: 0, y2: 50, stroke: '#00ff00', strokeWidth: 2,
      startCap: 'open', endCap: 'dot', dash: [6, 5], opacity: 0.4,
    });
    const [shaft, dot, open1, open2] = a.getObjects();
    expect(shaft.strokeDashArray).toEqual([6, 5]);
    expect(dot).toBeInstanceOf(Circle);
    expect((dot as Circle).radius).toBeCloseTo(3.2, 9);
    expect([open1, open2].every((o) => o instanceof Line)).toBe(true);
    expect(a.opacity).toBe(0.4);
    expect(a.getObjects().every((o) => !o.evented && !o.selectable)).toBe(true);
  });
});

describe('arrowEndpoints', () => {
  const make = () =>
    buildArrow({ x1: 10, y1: 20, x2: 110, y2: 20, stroke: '#fff', strokeWidth: 3, startCap: 'dot', endCap: 'closed' });

  it('right after a build gives the stored ends', () => {
    const e = ends(make());
    near(e!.p1, { x: 10, y: 20 });
    near(e!.p2, { x: 110, y: 20 });
  });

  // each case: the change, and where a stored end q should then be drawn, given the build centre c
  it.each<[string, (g: Group) => void, (q: Point, c: Point) => Point]>([
    ['moved', (g) => g.set({ left: g.left + 5, top: g.top - 7 }), (q) => ({ x: q.x + 5, y: q.y - 7 })],
    ['flipped', (g) => g.set({ flipX: true }), (q, c) => ({ x: 2 * c.x - q.x, y: q.y })],
    ['scaled twice', (g) => g.set({ scaleX: 2, scaleY: 2 }), (q, c) => ({ x: c.x + 2 * (q.x - c.x), y: c.y + 2 * (q.y - c.y) })],
    ['turned 90 degrees', (g) => g.rotate(90), (q, c) => ({ x: c.x - (q.y - c.y), y: c.y + (q.x - c.x) })],
  ])('follows the element when %s', (_n, change, expected) => {
    const a = make();
    const c = a.getCenterPoint();
    change(a);
    const e = ends(a)!;
    near(e.p1, expected({ x: 10, y: 20 }, c));
    near(e.p2, expected({ x: 110, y: 20 }, c));
  });

  it('reads an arrow restored from its record', async () => {
    const a = make();
    a.set({ left: a.left + 30 });
    const rec = a.toObject(['qpArrow']);
    const [b] = await util.enlivenObjects<FabricObject>([rec]);
    const e = ends(b)!;
    near(e.p1, { x: 40, y: 20 });
    near(e.p2, { x: 140, y: 20 });
  });

  it('answers null without qpArrow', () => {
    expect(ends(new Group([]))).toBeNull();
  });
});
