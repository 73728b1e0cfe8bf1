import { describe, expect, it } from 'vitest';
import { contentRegion } from '../export/region';
import { thumbnailSize } from './bounds';

describe('contentRegion', () => {
  it.each([
    ['no boxes: the view', [], { left: 0, top: 0, width: 1600, height: 900 }],
    ['one box', [{ left: 100, top: 50, width: 200, height: 100 }], { left: 76, top: 26, width: 248, height: 148 }],
    ['two apart, one above-left', [
      { left: 100, top: 100, width: 10, height: 10 },
      { left: -50, top: -20, width: 30, height: 5 },
    ], { left: -74, top: -44, width: 208, height: 178 }],
  ])('%s', (_l, boxes, expected) => {
    expect(contentRegion(boxes, 1600, 900)).toEqual(expected);
  });
});

describe('thumbnailSize', () => {
  it.each([
    [1600, 900, 240, 135],
    [248, 148, 240, 143],
    [1200, 600, 240, 120],
    [100, 60, 100, 60],
    [100.6, 60.9, 100, 60],
  ])('%s x %s gives %s x %s', (w, h, tw, th) => {
    const s = thumbnailSize({ left: 0, top: 0, width: w, height: h });
    expect([s.width, s.height]).toEqual([tw, th]);
    expect(s.factor).toBeLessThanOrEqual(1);
  });
});
