import { expect, test } from 'vitest';
import { defaultExportOptions, dxfToast, exportedToast, exportName, framesToast } from './exportOptions';

test('each opening starts from PNG, full canvas, 2x, as a new record', () => {
  const a = defaultExportOptions();
  a.format = 'svg';
  expect(defaultExportOptions()).toEqual({ format: 'png', area: 'full', resolution: 2 });
});

test.each([
  [() => exportedToast('Plan', 'png'), 'Exported Plan.png'],
  [() => exportedToast(exportName(''), 'pdf'), 'Exported Quarn Plotch.pdf'],
  [() => dxfToast(4, 0), 'Exported 4 shapes to DXF'],
  [() => dxfToast(0, 2), 'Exported 0 shapes to DXF · 2 skipped (images/frames)'],
  [() => framesToast(3, 'png'), 'Exported 3 PNG frames'],
  [() => framesToast(1, 'pdf'), 'Exported 1 PDF slides'],
  [() => framesToast(2, 'pptx'), 'Exported 2 PPTX slides'],
])('toast %#: %s', (make, want) => {
  expect(make()).toBe(want);
});
