import { describe, expect, it } from 'vitest';
import { formatCount, formatCursor, formatZoom, roundHalfUp, toolHint } from './statusFormat';

describe('status bar formats', () => {
  it.each([
    [2.5, 3],
    [-2.5, -2],
    [-0.4, 0],
    [-0.5, 0],
    [12.5, 13],
    [1.49, 1],
  ])('rounds %d to %d', (v, want) => {
    expect(Object.is(roundHalfUp(v), want)).toBe(true);
  });

  it('never shows minus zero in the cursor', () => {
    expect(formatCursor(-0.4, 12.5)).toBe('0, 13');
  });

  it.each([
    [1, '100%'],
    [1.2, '120%'],
    [1 / 1.2, '83%'],
    [0.05, '5%'],
  ])('zoom %d reads %s', (z, want) => {
    expect(formatZoom(z)).toBe(want);
  });

  it.each([
    [0, '0 els'],
    [1, '1 el'],
    [2, '2 els'],
  ])('count %d reads %s', (n, want) => {
    expect(formatCount(n)).toBe(want);
  });
});

describe('toolHint', () => {
  it('follows the selection only for the select tool', () => {
    expect(toolHint('select', true)).toBe('Drag to move · handles to resize · corner to rotate');
    expect(toolHint('select', false)).toBe('Click to select · drag to marquee');
    expect(toolHint('pencil', true)).toBe(toolHint('pencil', false));
  });

  it.each(['rect', 'circle', 'triangle', 'diamond', 'RECT'])('%s gets the box hint', (tool) => {
    expect(toolHint(tool, false)).toBe('Drag to draw · Shift = constrain · Alt = from centre');
  });

  it('compares the tool id in lower case and ignores inherited names', () => {
    expect(toolHint('Eraser', false)).toBe('Click or drag over elements to erase');
    expect(toolHint('constructor', false)).toBe('Drag to draw · Shift = constrain · Alt = from centre');
  });
});
