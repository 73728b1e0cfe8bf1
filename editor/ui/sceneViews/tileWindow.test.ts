import { describe, expect, test } from 'vitest';
import { rowsInView, scrollToShow, tileWindow, type GridMeasures } from './tileWindow';

// Four tiles a row, 190 high with 16 between rows (a pitch of 206), in a view 1000 high.
const grid = (gridTop: number, over: Partial<GridMeasures> = {}): GridMeasures => ({ columns: 4, rowHeight: 190, rowGap: 16, gridTop, viewHeight: 1000, ...over });

describe('tileWindow', () => {
  test.each([
    // Rows 0-4 meet the view, two more below; nothing above row 0.
    { name: 'at the top', count: 10000, m: grid(120), want: { first: 0, end: 28, firstInView: 0, padTop: 0, padBottom: (2500 - 7) * 206 } },
    // Scrolled so that row 99 reaches the view's top: rows 97 to 106 are built.
    { name: 'scrolled', count: 10000, m: grid(120 - 100 * 206), want: { first: 388, end: 428, firstInView: 396, padTop: 97 * 206, padBottom: (2500 - 107) * 206 } },
    // The last row's bottom 16 below the view's: rows 2495 to 2499 meet it.
    { name: 'at the end', count: 10000, m: grid(1000 - 2500 * 206), want: { first: 9972, end: 10000, firstInView: 9980, padTop: 2493 * 206, padBottom: 0 } },
    { name: 'a last row part full', count: 10, m: grid(0), want: { first: 0, end: 10, firstInView: 0, padTop: 0, padBottom: 0 } },
    { name: 'no tiles', count: 0, m: grid(0), want: { first: 0, end: 0, firstInView: 0, padTop: 0, padBottom: 0 } },
    { name: 'the grid far below the view: one row', count: 100, m: grid(5000), want: { first: 0, end: 4, firstInView: 0, padTop: 0, padBottom: 24 * 206 } },
    { name: 'the grid far above the view: its last row', count: 100, m: grid(-50000), want: { first: 96, end: 100, firstInView: 96, padTop: 24 * 206, padBottom: 0 } },
    { name: 'unmeasured rows: every tile', count: 30, m: grid(0, { rowHeight: 0, rowGap: 0 }), want: { first: 0, end: 30, firstInView: 0, padTop: 0, padBottom: 0 } },
  ])('$name', ({ count, m, want }) => {
    expect(tileWindow(count, m)).toEqual(want);
  });

  test('the first tile in view is that of the first row whose bottom is below the view top', () => {
    // Row 3 spans 618 to 808: its bottom 1 above the view top, then 1 below.
    expect(tileWindow(100, grid(-809)).firstInView).toBe(16);
    expect(tileWindow(100, grid(-807)).firstInView).toBe(12);
  });

  test('the rows built and the room left out always add up to the whole grid', () => {
    for (const top of [120, -3000.5, -20600, -514000]) {
      const w = tileWindow(10000, grid(top));
      const built = Math.ceil((w.end - w.first) / 4);
      expect(w.padTop + built * 206 - 16 + w.padBottom).toBeCloseTo(2500 * 206 - 16, 6);
    }
  });
});

test.each([
  { name: 'in view', index: 5, top: 0, want: 0 },
  { name: 'below: its bottom at the view bottom', index: 20, top: 0, want: 5 * 206 + 190 - 1000 },
  { name: 'above: its top at the view top', index: 8, top: -1000, want: 2 * 206 - 1000 },
  { name: 'taller than the view: from its top', index: 4, top: 0, m: { viewHeight: 100 }, want: 206 },
  // Row 5 from 0.5 + 5 × 205.3 = 1027 to 1216.3.
  { name: 'part pixels: rounded outwards', index: 20, top: 0.5, m: { rowHeight: 189.3 }, want: 217 },
  { name: 'part pixels above', index: 0, top: -0.5, want: -1 },
])('scrollToShow: $name', ({ index, top, m, want }) => {
  expect(scrollToShow(index, grid(top, m))).toBe(want);
});

test.each([
  [1000, 4],
  [100, 1],
  [1030, 5],
])('a view %i high pages by %i rows', (viewHeight, rows) => {
  expect(rowsInView(grid(0, { viewHeight }))).toBe(rows);
});
