import { describe, expect, test } from 'vitest';
import { BoxIndex, type Box } from './boxIndex';

const box = (x0: number, y0: number, x1: number, y1: number): Box => ({ x0, y0, x1, y1 });

/** What testing every box gives. */
const brute = (boxes: Box[], qs: Box[]) =>
  boxes.flatMap((b, i) => (qs.some((q) => b.x1 >= q.x0 && b.x0 <= q.x1 && b.y1 >= q.y0 && b.y0 <= q.y1) ? [i] : []));

describe('box index', () => {
  const boxes = [
    box(0, 0, 10, 10), box(95, 95, 105, 105), box(-50, -50, -40, -40), box(0, 0, 100000, 5),
    box(30, 30, 30, 30), box(200, 0, 260, 40), box(9.5, 0, 20, 3), box(-1e6, -1e6, 1e6, 1e6),
  ];
  const index = new BoxIndex(boxes, 16);
  test.each([
    ['a thin strip at the left', [box(0, 0, 6, 1000)]],
    ['a strip along the top', [box(-100, 0, 1000, 2)]],
    ['two strips at once', [box(94, -10, 100, 300), box(-60, 28, 400, 31)]],
    ['a point on a shared edge', [box(10, 10, 10, 10)]],
    ['far away', [box(5000, 5000, 5100, 5100)]],
    ['larger than the whole grid', [box(-1e7, -1e7, 1e7, 1e7)]],
  ])('%s: the same boxes, in order, as testing each', (_, qs) => {
    expect(index.query(qs)).toEqual(brute(boxes, qs));
    // A second query answers the same: nothing of the first one is left over.
    expect(index.query(qs)).toEqual(brute(boxes, qs));
  });
});
