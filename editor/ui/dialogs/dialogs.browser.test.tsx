import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import '../styles/index.css';
import { Modal } from '../Modal';
import { ClearDialog } from './ClearDialog';
import { DeleteSceneDialog } from './DeleteSceneDialog';
import { mount, type Mounted } from '../testing/mount';
import { ScaleDialog } from './ScaleDialog';
import { SidesDialog } from './SidesDialog';

let mounted: Mounted | null = null;
const windowKeys: string[] = [];
const recordKey = (e: KeyboardEvent) => windowKeys.push(e.key);
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  windowKeys.length = 0;
  window.removeEventListener('keydown', recordKey);
});

const q = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T>(sel);
const button = (label: string | RegExp) =>
  Array.from(document.querySelectorAll<HTMLButtonElement>('button')).find((b) =>
    typeof label === 'string' ? b.textContent === label : label.test(b.textContent ?? ''),
  )!;

describe('Modal', () => {
  it('closes on the backdrop and the close button, never on a click inside', async () => {
    const onClose = vi.fn();
    mounted = mount(
      <Modal title="Clear canvas?" onClose={onClose}>
        <p className="body">inside</p>
      </Modal>,
    );
    expect(q('[role="dialog"]')!.getBoundingClientRect().width).toBe(300);
    await userEvent.click(q('.body')!);
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(q('.modal-backdrop')!, { position: { x: 5, y: 5 } });
    expect(onClose).toHaveBeenCalledTimes(1);
    await userEvent.click(q('[title="Close"]')!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('takes Escape before any window listener and keeps other keys from the drawing', async () => {
    window.addEventListener('keydown', recordKey);
    const onClose = vi.fn();
    mounted = mount(
      <Modal title="Clear canvas?" onClose={onClose}>
        <input className="inner" />
      </Modal>,
    );
    await userEvent.keyboard('{Delete}');
    await userEvent.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
    // Even with the focus put back outside the dialog.
    (document.activeElement as HTMLElement | null)?.blur();
    document.body.focus();
    await userEvent.keyboard('{Backspace}v');
    await userEvent.type(q('.inner')!, 'ab');
    expect(q<HTMLInputElement>('.inner')!.value).toBe('ab');
    expect(windowKeys).toEqual([]);

    mounted.unmount();
    mounted = null;
    await userEvent.keyboard('{Delete}');
    expect(windowKeys).toEqual(['Delete']);
  });

  it.each([
    ['the help', ['Escape', '?'], '?', 1],
    ['the help', ['Escape', '?'], 'Escape', 1],
    ['the export dialog', [], 'Escape', 0],
    ['the export dialog', [], 'Delete', 0],
  ] as const)('%s with its close keys answers %s with %i closings, and no key reaches the window', async (_, closeKeys, key, closings) => {
    window.addEventListener('keydown', recordKey);
    const onClose = vi.fn();
    mounted = mount(<Modal title="T" onClose={onClose} closeKeys={closeKeys} />);
    await userEvent.keyboard(key === '?' ? '?' : `{${key}}`);
    (document.activeElement as HTMLElement | null)?.blur();
    await userEvent.keyboard(key === '?' ? '?' : `{${key}}`);
    expect(onClose).toHaveBeenCalledTimes(closings * 2);
    expect(windowKeys).toEqual([]);
  });

  it('keeps Tab and Shift+Tab among its own controls and gives the focus back when it closes', async () => {
    const page = (open: boolean) => (
      <>
        <button className="behind">behind</button>
        <button className="behind-too">behind too</button>
        {open && (
          <Modal title="T" onClose={() => {}}>
            <input className="a" />
            <button className="b" disabled>
              off
            </button>
            <button className="c">c</button>
          </Modal>
        )}
      </>
    );
    mounted = mount(page(false));
    q('.behind')!.focus();
    mounted.rerender(page(true));
    const focused = () => (document.activeElement as HTMLElement).className || document.activeElement!.textContent;
    const seen: string[] = [];
    for (let i = 0; i < 6; i++) {
      await userEvent.keyboard('{Tab}');
      seen.push(focused());
    }
    await userEvent.keyboard('{Shift>}{Tab}{Tab}{Tab}{/Shift}');
    seen.push(focused());
    // Focus put back on the page behind is taken into the dialog again by the next Tab.
    q('.behind-too')!.focus();
    await userEvent.keyboard('{Tab}');
    seen.push(focused());
    expect(seen).toEqual(['tool-btn', 'a', 'c', 'tool-btn', 'a', 'c', 'c', 'tool-btn']);

    mounted.rerender(page(false));
    expect(document.activeElement).toBe(q('.behind'));
  });

  it('one Escape closes two open modals', async () => {
    const a = vi.fn();
    const b = vi.fn();
    mounted = mount(
      <>
        <Modal title="A" onClose={a} />
        <Modal title="B" onClose={b} />
      </>,
    );
    await userEvent.keyboard('{Escape}');
    expect([a.mock.calls.length, b.mock.calls.length]).toEqual([1, 1]);
  });
});

describe('SidesDialog', () => {
  it('lets 12 be typed normally and clamps only the confirmed count', async () => {
    const onConfirm = vi.fn();
    mounted = mount(<SidesDialog initial={5} onConfirm={onConfirm} onCancel={vi.fn()} />);
    const field = q<HTMLInputElement>('input')!;
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe('5');
    await userEvent.tripleClick(field);
    await userEvent.keyboard('1');
    expect(field.value).toBe('1');
    await userEvent.keyboard('2');
    expect(field.value).toBe('12');
    expect(button(/^Use /).textContent).toBe('Use 12 sides');
    await userEvent.keyboard('{Enter}');
    expect(onConfirm).toHaveBeenLastCalledWith(12);

    await userEvent.fill(field, '30');
    expect(button(/^Use /).textContent).toBe('Use 24 sides');
    await userEvent.click(button(/^Use /));
    expect(onConfirm).toHaveBeenLastCalledWith(24);

    await userEvent.fill(field, '');
    await userEvent.keyboard('{Enter}');
    expect(onConfirm).toHaveBeenLastCalledWith(3);
  });

  it('a preset becomes the count and is lit; Cancel confirms nothing', async () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    mounted = mount(<SidesDialog initial={40} onConfirm={onConfirm} onCancel={onCancel} />);
    expect(q<HTMLInputElement>('input')!.value).toBe('24');
    await userEvent.click(button('6'));
    expect(q<HTMLInputElement>('input')!.value).toBe('6');
    expect(button('6').getAttribute('aria-pressed')).toBe('true');
    expect(button('8').getAttribute('aria-pressed')).toBe('false');
    await userEvent.click(button('Use 6 sides'));
    expect(onConfirm).toHaveBeenCalledWith(6);
    await userEvent.click(button('Cancel'));
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });
});

describe('ScaleDialog', () => {
  it.each([
    ['0', '1', false],
    ['', '1', false],
    ['2', '-1', false],
    ['1e400', '1', false],
    ['2', '1.5', true],
  ])('width %j and height %j: enabled %s', async (w, h, ok) => {
    const onConfirm = vi.fn();
    mounted = mount(<ScaleDialog onConfirm={onConfirm} onCancel={vi.fn()} />);
    const [width, height] = Array.from(document.querySelectorAll<HTMLInputElement>('input'));
    expect(document.activeElement).toBe(width);
    if (w) await userEvent.fill(width, w);
    await userEvent.fill(height, h);
    expect(button('Set Scale').disabled).toBe(!ok);
    await userEvent.keyboard('{Enter}');
    if (ok) expect(onConfirm).toHaveBeenCalledWith(2, 1.5);
    else expect(onConfirm).not.toHaveBeenCalled();
  });
});

describe('ClearDialog', () => {
  it('"Clear everything" clears, closes and reports; in the read-only view it only closes', async () => {
    const engine = { viewOnly: false, clearScene: vi.fn() };
    const onClose = vi.fn();
    const showToast = vi.fn();
    mounted = mount(<ClearDialog engine={engine} onClose={onClose} showToast={showToast} />);
    expect(q('[role="dialog"]')!.textContent).toContain('This deletes everything on the canvas.');
    await userEvent.click(button('Clear everything'));
    expect(engine.clearScene).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(showToast).toHaveBeenCalledWith('Canvas cleared');

    engine.viewOnly = true;
    mounted.rerender(<ClearDialog engine={{ ...engine }} onClose={onClose} showToast={showToast} />);
    await userEvent.click(button('Clear everything'));
    expect(engine.clearScene).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(showToast).toHaveBeenCalledTimes(1);
  });
});

describe('DeleteSceneDialog', () => {
  it('names the scene as text and deletes only on "Delete scene"', async () => {
    const onCancel = vi.fn();
    const onConfirm = vi.fn();
    mounted = mount(
      <DeleteSceneDialog scene={{ id: 'aaaaaaaaaa', name: '<b>x</b>' }} onCancel={onCancel} onConfirm={onConfirm} />,
    );
    expect(q('[role="dialog"] b')!.textContent).toBe('<b>x</b>');
    await userEvent.click(button('Cancel'));
    expect(onCancel).toHaveBeenCalledTimes(1);
    await userEvent.click(button('Delete scene'));
    expect(onConfirm).toHaveBeenCalledWith('aaaaaaaaaa');
  });
});
