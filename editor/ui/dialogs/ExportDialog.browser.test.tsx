import { afterEach, describe, expect, test, vi } from 'vitest';
import { ExportDialog, type ExportDialogProps } from './ExportDialog';
import { mount, type Mounted } from '../testing/mount';

let m: Mounted | null = null;
afterEach(() => {
  m?.unmount();
  m = null;
});

function props(over: Partial<ExportDialogProps> = {}): ExportDialogProps {
  return { hasSelection: false, frameCount: 0, onExport: vi.fn(), onExportFrames: vi.fn(), onClose: vi.fn(), ...over };
}

const buttons = () => [...document.querySelectorAll<HTMLButtonElement>('.export-dialog button')];
const byText = (text: string) => {
  const b = buttons().find((x) => x.textContent?.trim() === text);
  if (!b) throw new Error(`no button "${text}"`);
  return b;
};
const optionRow = (label: string) => buttons().find((b) => b.classList.contains('export-option') && b.textContent?.startsWith(label));
const labels = () => [...document.querySelectorAll('.export-dialog .prop-label')].map((l) => l.textContent);
const click = async (el: HTMLElement) => {
  el.click();
  await new Promise((r) => setTimeout(r, 0));
};
const mainButton = () => buttons().find((b) => b.classList.contains('btn-primary'))!;
const pressedResolution = () => buttons().find((b) => b.getAttribute('aria-pressed') === 'true')?.textContent;

test('opens on PNG, full canvas and 2x, with both sections', () => {
  m = mount(<ExportDialog {...props()} />);
  expect(optionRow('PNG')?.getAttribute('aria-checked')).toBe('true');
  expect(optionRow('PNG')?.textContent).toBe('PNGrasterized');
  expect(optionRow('Full canvas')?.getAttribute('aria-checked')).toBe('true');
  expect(pressedResolution()).toBe('2xretina');
  expect(labels()).toEqual(['Export as', 'Resolution', 'Area']);
  expect(mainButton().textContent).toBe('Export PNG');
});

test.each([
  { format: 'SVG', sections: ['Export as'] },
  { format: 'PDF', sections: ['Export as', 'Area'] },
  { format: 'DXF', sections: ['Export as'] },
  { format: 'PNG', sections: ['Export as', 'Resolution', 'Area'] },
])('$format shows $sections', async ({ format, sections }) => {
  m = mount(<ExportDialog {...props()} />);
  await click(optionRow('SVG')!);
  await click(optionRow(format)!);
  expect(labels()).toEqual(sections);
  expect(mainButton().textContent).toBe(`Export ${format}`);
});

test('each opening starts from the defaults again', async () => {
  const p = props({ hasSelection: true });
  m = mount(<ExportDialog {...p} />);
  await click(optionRow('PDF')!);
  await click(optionRow('Selection only')!);
  m.unmount();
  m = mount(<ExportDialog {...p} />);
  await click(mainButton());
  expect(p.onExport).toHaveBeenCalledWith('png', 'full', 2);
});

describe('area', () => {
  test('"Selection only" is offered only with a selection', () => {
    m = mount(<ExportDialog {...props()} />);
    expect(optionRow('Selection only')).toBeUndefined();
    m.rerender(<ExportDialog {...props({ hasSelection: true })} />);
    expect(optionRow('Selection only')?.getAttribute('aria-checked')).toBe('false');
  });

  test('a selection dropped while open: the row goes, "Full canvas" shows chosen, the choice is kept', async () => {
    const p = props({ hasSelection: true });
    m = mount(<ExportDialog {...p} />);
    await click(optionRow('Selection only')!);
    expect(optionRow('Full canvas')?.getAttribute('aria-checked')).toBe('false');
    m.rerender(<ExportDialog {...p} hasSelection={false} />);
    expect(optionRow('Selection only')).toBeUndefined();
    expect(optionRow('Full canvas')?.getAttribute('aria-checked')).toBe('true');
    await click(mainButton());
    expect(p.onExport).toHaveBeenCalledWith('png', 'selection', 2);
  });
});

describe('frames block', () => {
  test('absent without frames; shows the count', () => {
    m = mount(<ExportDialog {...props()} />);
    expect(document.body.textContent).not.toContain('Frames / slides');
    m.rerender(<ExportDialog {...props({ frameCount: 3 })} />);
    expect(labels()).toContain('Frames / slides (3)');
    expect(document.body.textContent).toContain('One slide per frame, in frame order.');
  });

  test('the frame PNG button follows the resolution whatever the format', async () => {
    const p = props({ frameCount: 2 });
    m = mount(<ExportDialog {...p} />);
    expect(byText('PNG (2x)')).toBeTruthy();
    await click(byText('4xprint'));
    expect(byText('PNG (4x)')).toBeTruthy();
    await click(optionRow('SVG')!);
    await click(byText('PNG'));
    expect(p.onExportFrames).toHaveBeenCalledWith('png', 4);
    await click(byText('PPTX'));
    expect(p.onExportFrames).toHaveBeenLastCalledWith('pptx', 4);
  });
});

test('a second click while an export runs starts no second export', async () => {
  let finish!: () => void;
  const onExport = vi.fn(() => new Promise<void>((r) => (finish = r)));
  m = mount(<ExportDialog {...props({ onExport, frameCount: 1 })} />);
  await click(mainButton());
  await click(mainButton());
  await click(byText('PDF'));
  expect(onExport).toHaveBeenCalledTimes(1);
  finish();
  await new Promise((r) => setTimeout(r, 0));
  await click(mainButton());
  expect(onExport).toHaveBeenCalledTimes(2);
});

test('a failed export leaves the dialog open and usable', async () => {
  const p = props({ onExport: vi.fn(() => Promise.reject(new Error('too large'))) });
  m = mount(<ExportDialog {...p} />);
  await click(mainButton());
  await new Promise((r) => setTimeout(r, 0));
  expect(p.onClose).not.toHaveBeenCalled();
  expect(mainButton().disabled).toBe(false);
  await click(mainButton());
  expect(p.onExport).toHaveBeenCalledTimes(2);
});

test('backdrop and close button close; panel clicks and Escape do not', async () => {
  const p = props();
  m = mount(<ExportDialog {...p} />);
  await click(document.querySelector<HTMLElement>('.export-dialog')!);
  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
  expect(p.onClose).not.toHaveBeenCalled();
  await click(document.querySelector<HTMLElement>('.modal-backdrop')!);
  await click(document.querySelector<HTMLElement>('[aria-label="Close"]')!);
  expect(p.onClose).toHaveBeenCalledTimes(2);
});
