import { describe, expect, it } from 'vitest';
import { nextStripForm, panelMaxHeight, panelPosition, panelRoom, popoverPosition, type StripForm } from './placement';

// A 1440 × 1000 window, toolbar 52 and status bar 30 high: the panel may lie in 16..1424 × 68..954.
const room = panelRoom(1440, 1000, 52, 30);
const box = (left: number, top: number, right: number, bottom: number) => ({ left, top, right, bottom });

describe('panelRoom', () => {
  it('leaves the margin inside the window and under the toolbar, and stops above the status bar', () => {
    expect(room).toEqual({ left: 16, top: 68, right: 1424, bottom: 954 });
    expect(panelMaxHeight(room)).toBe(886);
    expect(panelMaxHeight(panelRoom(900, 100, 52, 30))).toBe(0);
  });
});

describe('panelPosition', () => {
  const edge = 1424 - 252;
  it.each<[string, ReturnType<typeof box>, number, { top: number; left: number }]>([
    ['a selection on the left: at the right edge, centred on it', box(100, 300, 200, 500), 240, { top: 280, left: edge }],
    ['near the bottom: its bottom stays above the status bar', box(100, 800, 200, 990), 240, { top: 954 - 240, left: edge }],
    ['above the window: its top stays under the toolbar', box(100, -400, 200, -100), 240, { top: 68, left: edge }],
    ['a panel as tall as the room starts at the top', box(100, 900, 200, 950), 886, { top: 68, left: edge }],
    // Where the edge would cover the selection, the panel stands 16 px left of it.
    ['a text being typed near the right edge', box(1300, 390, 1330, 420), 240, { top: 285, left: 1300 - 16 - 252 }],
    ['a selection just touching the panel at the edge', box(1100, 300, 1180, 400), 240, { top: 230, left: 1100 - 16 - 252 }],
    // Too wide for room on its left: under it, else over it, at the edge.
    ['a wide selection high up: under it', box(100, 100, 1400, 300), 240, { top: 316, left: edge }],
    ['a wide selection low down: over it', box(100, 700, 1400, 900), 240, { top: 700 - 16 - 240, left: edge }],
    // Nowhere clear: it stays at the edge, as it always did.
    ['a selection filling the window', box(0, 0, 1440, 1000), 240, { top: 380, left: edge }],
  ])('%s', (_name, bounds, height, expected) => {
    const at = panelPosition(bounds, height, room);
    expect(at).toEqual(expected);
  });

  it('a window narrower than the panel and its margins puts the left at the margin', () => {
    expect(panelPosition(box(0, 100, 1, 101), 100, panelRoom(250, 800, 52, 30)).left).toBe(16);
  });
});

describe('popoverPosition', () => {
  const size = { width: 202, height: 170 };
  it.each<[string, ReturnType<typeof box>, { left: number; top: number }]>([
    ['under its row, from the row\'s left', box(100, 100, 220, 130), { left: 100, top: 134 }],
    ['moved left to stay inside the right edge', box(800, 100, 920, 130), { left: 1000 - 8 - 202, top: 134 }],
    ['moved right to stay inside the left edge', box(-30, 100, 90, 130), { left: 8, top: 134 }],
    ['over its row when the room below is short', box(100, 700, 220, 730), { left: 100, top: 700 - 4 - 170 }],
  ])('%s', (_name, row, expected) => {
    expect(popoverPosition(row, size, 1000, 800)).toEqual(expected);
  });

  it('with room on neither side it takes the roomier one, held inside the window', () => {
    expect(popoverPosition(box(100, 60, 220, 90), size, 1000, 240)).toEqual({ left: 100, top: 240 - 8 - 170 });
    expect(popoverPosition(box(100, 160, 220, 190), size, 1000, 240)).toEqual({ left: 100, top: 8 });
  });
});

describe('nextStripForm', () => {
  it.each<[StripForm, number, number, StripForm]>([
    ['full', 880, 884, 'full'],
    ['full', 885, 884, 'short'],
    ['short', 884, 884, 'short'],
    ['short', 1000, 884, 'wrapped'],
    // Two rows always fit.
    ['wrapped', 2000, 884, 'wrapped'],
  ])('%s measured %i wide in %i px gives %s', (form, width, room, expected) => {
    expect(nextStripForm(form, width, room)).toBe(expected);
  });
});
