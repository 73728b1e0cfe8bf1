import { describe, expect, it } from 'vitest';
import { contextMenuCommands, isEnabled, shortcutSections, toolButtonTitle, toolButtons, type CommandContext } from './commands';

describe('toolButtons', () => {
  it('lists 15 buttons and 4 separators in toolbar order, titled label (key)', () => {
    const titles = toolButtons.map((b) => (b ? toolButtonTitle(b) : '|'));
    expect(titles).toEqual([
      'Select (V)', '|',
      'Pencil (P)', 'Line (chained straight segments) (L)', 'Spline (smooth curve) (S)', 'Arrow (A)', '|',
      'Rectangle (R)', 'Circle (C)', 'Triangle (T)', 'Diamond (D)', 'Polygon (Y)', 'N-gon (set sides) (N)',
      'Frame (slide region) (F)', '|',
      'Text (T then X)', 'Insert image (I)', '|',
      'Eraser (E)',
    ]);
    expect(toolButtons.map((b) => b?.id ?? null).filter((id) => id === 'image')).toHaveLength(1);
  });
});

describe('shortcutSections', () => {
  it('shows the 28 rows of the help in their sections and order', () => {
    const flat = shortcutSections.map((s) => [s.title, s.rows.map((r) => `${r.keys}=${r.action}`)]);
    expect(flat).toEqual([
      ['Tools', ['V=Select', 'P=Pencil', 'L=Line', 'S=Spline', 'A=Arrow', 'R=Rectangle', 'C=Circle', 'T=Triangle',
        'T then X=Text', 'D=Diamond', 'Y=Polygon', 'N=N-gon', 'I=Insert image', 'E=Eraser']],
      ['Canvas', ['Space + drag=Pan', 'Scroll=Zoom', 'G=Grid cycle', 'M=Smart snap toggle']],
      ['Edit', ['Ctrl + Z=Undo', 'Ctrl + Shift + Z=Redo', 'Ctrl + C / V / X=Copy / Paste / Cut', 'Ctrl + D=Duplicate',
        'Ctrl + A=Select all', 'Delete=Erase selection']],
      ['File & View', ['Ctrl + S=Save', 'Ctrl + O=Open', 'Ctrl + Shift + E=Export', '?=This shortcut help']],
    ]);
  });
});

describe('context menu commands', () => {
  it('offers clearing the scale only while a reference is set', () => {
    const [set, clear] = contextMenuCommands;
    expect([set.label, clear.label]).toEqual(['Set as Scale Reference…', 'Clear Scale']);
    const ctx = { scaleActive: false } as CommandContext;
    expect(isEnabled(set, ctx)).toBe(true);
    expect(isEnabled(clear, ctx)).toBe(false);
    expect(isEnabled(clear, { ...ctx, scaleActive: true })).toBe(true);
  });
});
