import { expect, test } from 'vitest';
import { PDF_MAX_SIDE, pdfPageSize } from './pdfPage';

test.each([
  { name: 'ordinary landscape page', w: 848, h: 600, want: { width: 848, height: 600, userUnit: 1, orientation: 'landscape' } },
  { name: 'portrait page', w: 200, h: 300.5, want: { width: 200, height: 300.5, userUnit: 1, orientation: 'portrait' } },
  { name: 'exactly at the limit', w: 14400, h: 100, want: { width: 14400, height: 100, userUnit: 1, orientation: 'landscape' } },
  { name: 'twice the limit wide', w: 28800, h: 1000, want: { width: 14400, height: 500, userUnit: 2, orientation: 'landscape' } },
  { name: 'three times the limit high', w: 4320, h: 43200, want: { width: 1440, height: 14400, userUnit: 3, orientation: 'portrait' } },
])('$name', ({ w, h, want }) => {
  const got = pdfPageSize(w, h);
  expect(got).toEqual(want);
  // The page in points always equals the region.
  expect(got.width * got.userUnit).toBeCloseTo(w, 6);
  expect(got.height * got.userUnit).toBeCloseTo(h, 6);
  expect(Math.max(got.width, got.height)).toBeLessThanOrEqual(PDF_MAX_SIDE);
});
