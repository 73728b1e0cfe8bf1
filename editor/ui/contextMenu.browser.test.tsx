import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import type { FabricObject } from 'fabric';
import './styles/index.css';
import { commandRunner, type CommandContext } from './commands';
import { ContextMenu, ScaleReferenceDialog, type ContextMenuProps } from './ContextMenu';
import { mount, type Mounted } from './testing/mount';
import { HoverLabel } from './HoverLabel';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

const element = { type: 'rect' } as unknown as FabricObject;
/** The real command table over a context whose effects are spies. */
function context(scaleActive = false) {
  return { scaleActive, engine: { clearScale: vi.fn() }, openScaleDialog: vi.fn(), showToast: vi.fn() };
}
function props(ctx = context(), over: Partial<ContextMenuProps> = {}): ContextMenuProps {
  return {
    menu: { x: 100, y: 120, el: element },
    commands: commandRunner(() => ctx as unknown as CommandContext),
    onClose: vi.fn(),
    ...over,
  };
}
const item = (label: string) =>
  Array.from(document.querySelectorAll<HTMLButtonElement>('.context-menu button')).find((b) => b.textContent === label)!;
const catcher = () => document.querySelector<HTMLElement>('.context-menu-catcher')!;
const rightClickEvent = () => new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });

describe('ContextMenu', () => {
  it('survives the context-menu event of the press that opened it; a later press closes it', () => {
    const p = props();
    mounted = mount(<ContextMenu {...p} />);
    const opening = rightClickEvent();
    catcher().dispatchEvent(opening);
    expect(opening.defaultPrevented).toBe(true);
    expect(p.onClose).not.toHaveBeenCalled();
    catcher().dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 2 }));
    catcher().dispatchEvent(rightClickEvent());
    expect(p.onClose).toHaveBeenCalled();
  });

  it('a left click outside only closes it', async () => {
    const p = props();
    const behind = vi.fn();
    document.addEventListener('mousedown', behind);
    mounted = mount(<ContextMenu {...p} />);
    await userEvent.click(catcher(), { position: { x: 600, y: 500 } });
    document.removeEventListener('mousedown', behind);
    expect(p.onClose).toHaveBeenCalled();
    expect(behind).not.toHaveBeenCalled();
  });

  it('Escape closes it and reaches neither the engine nor the editor', async () => {
    const windowKeys: string[] = [];
    const rec = (e: KeyboardEvent) => windowKeys.push(e.key);
    window.addEventListener('keydown', rec);
    const p = props();
    mounted = mount(<ContextMenu {...p} />);
    await userEvent.keyboard('a{Escape}');
    window.removeEventListener('keydown', rec);
    expect(p.onClose).toHaveBeenCalledTimes(1);
    expect(windowKeys).toEqual(['a']);
  });

  it('moves left and up near the bottom-right corner', () => {
    mounted = mount(<ContextMenu {...props(context(), { menu: { x: innerWidth - 10, y: innerHeight - 10, el: element } })} />);
    const box = document.querySelector('.context-menu')!.getBoundingClientRect();
    expect([box.left, box.top]).toEqual([innerWidth - 220, innerHeight - 100]);
  });

  it('"Clear Scale" is greyed without a reference and acts with one, through the command table', async () => {
    const a = context();
    const p = props(a);
    mounted = mount(<ContextMenu {...p} />);
    expect(item('Clear Scale').disabled).toBe(true);
    await userEvent.click(item('Set as Scale Reference…'));
    expect(a.openScaleDialog).toHaveBeenCalledWith(element);
    expect(p.onClose).toHaveBeenCalledTimes(1);

    const b = context(true);
    const q = props(b);
    mounted.rerender(<ContextMenu {...q} />);
    await userEvent.click(item('Clear Scale'));
    expect(b.engine.clearScale).toHaveBeenCalledTimes(1);
    expect(b.showToast).toHaveBeenCalledWith('Scale reference cleared');
    expect(q.onClose).toHaveBeenCalledTimes(1);
  });
});

describe('ScaleReferenceDialog', () => {
  it('sets the reference from the typed real size and reports it', async () => {
    const engine = { setScaleFromElement: vi.fn(), clearScale: vi.fn() };
    const onClose = vi.fn();
    const showToast = vi.fn();
    mounted = mount(<ScaleReferenceDialog engine={engine} target={element} onClose={onClose} showToast={showToast} />);
    const [w, h] = Array.from(document.querySelectorAll<HTMLInputElement>('[role="dialog"] input'));
    await userEvent.fill(w, '4');
    await userEvent.fill(h, '2');
    await userEvent.keyboard('{Enter}');
    expect(engine.setScaleFromElement).toHaveBeenCalledWith(element, 4, 2);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(showToast).toHaveBeenCalledWith('~ Scale set');
  });
});

describe('HoverLabel', () => {
  it('stands 14 px right of and below the point and lets the pointer through', () => {
    mounted = mount(<HoverLabel dims={{ label: '~ 2 × 1', x: 50, y: 60 }} />);
    const label = document.querySelector<HTMLElement>('.hover-label')!;
    const box = label.getBoundingClientRect();
    expect([box.left, box.top, label.textContent]).toEqual([64, 74, '~ 2 × 1']);
    expect(getComputedStyle(label).pointerEvents).toBe('none');
  });
});
