import { describe, expect, it } from 'vitest';
import { overflowIds, planToolbarFit, type FitItem } from './toolbarFit';

// Three 34-pixel buttons, a link of 120 (38 as an icon) and Export of 80, 4 pixels apart.
const items: FitItem[] = [
  { id: 'undo', full: 34 },
  { id: 'redo', full: 34 },
  { id: 'clear', full: 34 },
  { id: 'link', full: 120, compact: 38 },
  { id: 'export', full: 80 },
];
const ids = items.map((i) => i.id);
// Full row: 34*3 + 120 + 80 + 4*4 = 318; compact: 236.

describe('planToolbarFit', () => {
  it.each([
    [400, { compactLinks: false, overflow: 0 }, []],
    [318, { compactLinks: false, overflow: 0 }, []],
    [317, { compactLinks: true, overflow: 0 }, []],
    [236, { compactLinks: true, overflow: 0 }, []],
    // One moved (the link): 34*3 + 80 + 3*4 = 194, plus gap and More (34) = 232.
    [235, { compactLinks: true, overflow: 1 }, ['link']],
    [232, { compactLinks: true, overflow: 1 }, ['link']],
    [231, { compactLinks: true, overflow: 2 }, ['clear', 'link']],
    // Only Export and More: 80 + 4 + 34 = 118.
    [118, { compactLinks: true, overflow: 4 }, ['undo', 'redo', 'clear', 'link']],
    [50, { compactLinks: true, overflow: 4 }, ['undo', 'redo', 'clear', 'link']],
  ])('in %i px plans %o', (room, plan, moved) => {
    const got = planToolbarFit(items, room, 4, 34);
    expect(got).toEqual(plan);
    expect(overflowIds(ids, got)).toEqual(moved);
  });

  it('never moves the last control, even alone', () => {
    expect(planToolbarFit([{ id: 'export', full: 80 }], 10, 4, 34)).toEqual({ compactLinks: true, overflow: 0 });
    expect(overflowIds(['export'], { compactLinks: true, overflow: 3 })).toEqual([]);
  });
});
