import { describe, expect, it } from 'vitest';
import { fitScale, clampInsets, cropRegion, shownSize } from './imageFit';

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
