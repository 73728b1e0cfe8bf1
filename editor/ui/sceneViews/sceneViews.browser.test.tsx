import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import '../styles/index.css';
import { mount, type Mounted } from '../testing/mount';
import { Modal } from '../Modal';
import { HomeOverlay, type HomeOverlayProps } from './HomeOverlay';
import { ScenePanel, type ScenePanelProps } from './ScenePanel';
import type { SceneEntry } from './sceneViewTypes';

const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const now = Date.now();
const scenes: SceneEntry[] = [
  { id: 'aaaaaaaaaa', name: 'Alpha', created: now, modified: now - 30_000, thumb: png },
  { id: 'bbbbbbbbbb', name: '<img src=x onerror=alert(1)>', created: now, modified: now - 90_000, thumb: 'https://example.com/x.png' },
  { id: 'cccccccccc', name: 'Gamma', created: now, modified: now - 24 * 3600_000 },
];

const many: SceneEntry[] = Array.from({ length: 10000 }, (_, i) => ({
  id: `s${String(i).padStart(9, '0')}`, name: `Scene ${i + 1}`, created: now, modified: now - i * 60_000,
}));

// The times shown are relative to now: hold the clock where the fixture was made.
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(now);
});
afterEach(() => vi.useRealTimers());

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

function homeProps(over: Partial<HomeOverlayProps> = {}): HomeOverlayProps {
  return {
    scenes,
    activeId: 'aaaaaaaaaa',
    canClose: true,
    onOpen: vi.fn(),
    onNew: vi.fn(),
    onDuplicate: vi.fn(),
    onRename: vi.fn(),
    onDelete: vi.fn(),
    onImport: vi.fn(),
    onClose: vi.fn(),
    ...over,
  };
}

const q = <T extends Element = HTMLElement>(sel: string) => document.querySelector<T>(sel);
const qa = (sel: string) => Array.from(document.querySelectorAll<HTMLElement>(sel));
const tile = (id: string) => q(`.scene-tile[data-scene-id="${id}"]`)!;
const menuButton = (label: string) =>
  qa('.scene-menu button').find((b) => b.textContent === label) as HTMLButtonElement;

describe('HomeOverlay', () => {
  it('shows the empty state and the import button, but no way back, with no scenes', () => {
    const props = homeProps({ scenes: [], canClose: false });
    mounted = mount(<HomeOverlay {...props} />);
    expect(q('.home-empty-title')?.textContent).toBe('Start plotching');
    expect(q('.home-footer')?.textContent).toContain('Import .quarnplotch file');
    expect(q('[title="Back to canvas (Esc)"]')).toBeNull();
    q<HTMLButtonElement>('.home-empty button')!.click();
    expect(props.onNew).toHaveBeenCalledTimes(1);
  });

  it('lists tiles with their times, the active mark, names as text and PNG thumbnails only', () => {
    mounted = mount(<HomeOverlay {...homeProps()} />);
    const names = qa('.scene-tile-name').map((n) => n.textContent);
    expect(names).toEqual(['Alpha', '<img src=x onerror=alert(1)>', 'Gamma']);
    expect(qa('.scene-tile-time').map((t) => t.textContent)).toEqual([
      'Active · Just now',
      '2 min ago',
      'Yesterday',
    ]);
    expect(tile('aaaaaaaaaa').querySelector('img')?.getAttribute('src')).toBe(png);
    expect(tile('bbbbbbbbbb').querySelector('img')).toBeNull();
    expect(tile('bbbbbbbbbb').querySelector('svg')).not.toBeNull();
  });

  it('opens a tile on a click, but not from a click on its name, whose double-click renames', async () => {
    const props = homeProps();
    mounted = mount(<HomeOverlay {...props} />);
    await userEvent.click(tile('cccccccccc').querySelector('.scene-tile-thumb')!);
    expect(props.onOpen).toHaveBeenCalledWith('cccccccccc');
    await userEvent.dblClick(tile('cccccccccc').querySelector('.scene-tile-name')!);
    expect(props.onOpen).toHaveBeenCalledTimes(1);
    const field = tile('cccccccccc').querySelector('input')!;
    expect(document.activeElement).toBe(field);
    // Clicks in the field open nothing either.
    await userEvent.click(field);
    expect(props.onOpen).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['Enter', '{Enter}'],
    ['leaving the field', null],
  ])('a rename commits once through %s', async (_how, key) => {
    const props = homeProps();
    mounted = mount(<HomeOverlay {...props} />);
    await userEvent.dblClick(tile('cccccccccc').querySelector('.scene-tile-name')!);
    const field = tile('cccccccccc').querySelector('input')!;
    await userEvent.fill(field, 'Renamed');
    if (key) await userEvent.keyboard(key);
    else await userEvent.click(q('.home-header')!);
    await expect.poll(() => tile('cccccccccc').querySelector('input')).toBeNull();
    expect(props.onRename).toHaveBeenCalledTimes(1);
    expect(props.onRename).toHaveBeenCalledWith('cccccccccc', 'Renamed');
  });

  it('Escape in a rename field keeps the old name, although the home screen hears Escape first', async () => {
    const props = homeProps();
    mounted = mount(<HomeOverlay {...props} />);
    await userEvent.dblClick(tile('cccccccccc').querySelector('.scene-tile-name')!);
    await userEvent.fill(tile('cccccccccc').querySelector('input')!, 'Lost');
    await userEvent.keyboard('{Escape}');
    await expect.poll(() => tile('cccccccccc').querySelector('input')).toBeNull();
    await userEvent.click(q('.home-header')!);
    expect(props.onRename).not.toHaveBeenCalled();
    expect(props.onClose).not.toHaveBeenCalled();
    expect(tile('cccccccccc').querySelector('.scene-tile-name')?.textContent).toBe('Gamma');
  });

  it('Escape closes the tile menu first, then the home screen only when it may close', async () => {
    const props = homeProps();
    mounted = mount(<HomeOverlay {...props} />);
    await userEvent.click(tile('bbbbbbbbbb'), { button: 'right' });
    expect(q('.scene-menu')).not.toBeNull();
    await userEvent.keyboard('{Escape}');
    expect(q('.scene-menu')).toBeNull();
    expect(props.onClose).not.toHaveBeenCalled();
    await userEvent.keyboard('{Escape}');
    expect(props.onClose).toHaveBeenCalledTimes(1);

    const locked = homeProps({ canClose: false });
    mounted.rerender(<HomeOverlay {...locked} />);
    await userEvent.keyboard('{Escape}');
    expect(locked.onClose).not.toHaveBeenCalled();
  });

  it('an open dialog over the home screen takes the Escape alone', async () => {
    const props = homeProps();
    const onDialogClose = vi.fn();
    mounted = mount(
      <>
        <HomeOverlay {...props} />
        <Modal title="Delete scene?" onClose={onDialogClose} />
      </>,
    );
    await userEvent.keyboard('{Escape}');
    expect(onDialogClose).toHaveBeenCalledTimes(1);
    expect(props.onClose).not.toHaveBeenCalled();
  });

  it('the tile menu disables Delete for the active scene and with one scene, and runs its entries', async () => {
    const props = homeProps();
    mounted = mount(<HomeOverlay {...props} />);
    await userEvent.click(tile('aaaaaaaaaa'), { button: 'right' });
    expect(menuButton('Delete').disabled).toBe(true);
    await userEvent.click(tile('cccccccccc'), { button: 'right' });
    expect(menuButton('Delete').disabled).toBe(false);
    await userEvent.click(menuButton('Delete'));
    expect(props.onDelete).toHaveBeenCalledWith(scenes[2]);
    expect(q('.scene-menu')).toBeNull();

    await userEvent.click(tile('cccccccccc'), { button: 'right' });
    await userEvent.click(menuButton('Duplicate'));
    expect(props.onDuplicate).toHaveBeenCalledWith('cccccccccc');
    await userEvent.click(tile('cccccccccc'), { button: 'right' });
    await userEvent.click(menuButton('Open'));
    expect(props.onOpen).toHaveBeenCalledWith('cccccccccc');
    await userEvent.click(tile('cccccccccc'), { button: 'right' });
    await userEvent.click(menuButton('Rename'));
    expect(tile('cccccccccc').querySelector('input')).not.toBeNull();

    const single = homeProps({ scenes: [{ ...scenes[2] }], activeId: 'zzzzzzzzzz' });
    mounted.rerender(<HomeOverlay {...single} />);
    await userEvent.click(tile('cccccccccc'), { button: 'right' });
    expect(menuButton('Delete').disabled).toBe(true);
  });

  describe('with 10,000 scenes', () => {
    const focused = () => document.activeElement as HTMLElement;
    const nameOf = (el: Element | null) => el?.querySelector('.scene-tile-name')?.textContent;
    const tileInView = (el: HTMLElement) => {
      const r = el.getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight;
    };

    it('builds the tiles in view, and the rest as the list scrolls; each tells its place in the whole list', async () => {
      mounted = mount(<HomeOverlay {...homeProps({ scenes: many })} />);
      const built = qa('.scene-tile');
      expect(built.length).toBeGreaterThan(0);
      expect(built.length).toBeLessThan(200);
      expect([built[0].getAttribute('aria-posinset'), built[0].getAttribute('aria-setsize')]).toEqual(['1', '10000']);
      expect(q('[role="listbox"]')?.getAttribute('aria-label')).toBe('Your Scenes');
      const overlay = q('.home-overlay')!;
      overlay.scrollTop = overlay.scrollHeight;
      await expect.poll(() => qa('.scene-tile-name').some((n) => n.textContent === 'Scene 10000')).toBe(true);
      expect(qa('.scene-tile').length).toBeLessThan(200);
      expect(tileInView(tile('s000009999'))).toBe(true);
      expect(tile('s000009999').getAttribute('aria-posinset')).toBe('10000');
    });

    it('one Tab stop; arrows, Page Down and End move the focus to any tile, built and scrolled into view; Enter opens it', async () => {
      const props = homeProps({ scenes: many });
      mounted = mount(<HomeOverlay {...props} />);
      const stops = qa('.scene-tile').filter((t) => t.tabIndex === 0);
      expect(stops.map(nameOf)).toEqual(['Scene 1']);
      stops[0].focus();
      const columns = getComputedStyle(q('.home-scene-grid')!).gridTemplateColumns.split(' ').length;
      await userEvent.keyboard('{ArrowRight}');
      expect(nameOf(focused())).toBe('Scene 2');
      await userEvent.keyboard('{ArrowDown}');
      expect(nameOf(focused())).toBe(`Scene ${2 + columns}`);
      await userEvent.keyboard('{PageDown}');
      const paged = Number(focused().getAttribute('aria-posinset'));
      expect(paged).toBeGreaterThan(2 + columns);
      expect(tileInView(focused())).toBe(true);
      await userEvent.keyboard('{End}');
      expect(nameOf(focused())).toBe('Scene 10000');
      expect(tileInView(focused())).toBe(true);
      expect(qa('.scene-tile').filter((t) => t.tabIndex === 0)).toEqual([focused()]);
      await userEvent.keyboard('{ArrowLeft}');
      await userEvent.keyboard('{Enter}');
      expect(props.onOpen).toHaveBeenCalledWith('s000009998');
      await userEvent.keyboard('{Home}');
      expect(nameOf(focused())).toBe('Scene 1');
      expect(tileInView(focused())).toBe(true);
    });

    it('the menu key opens the tile menu on its first entry; Escape gives the focus back; rename and duplicate from it', async () => {
      const props = homeProps({ scenes: many });
      mounted = mount(<HomeOverlay {...props} />);
      qa('.scene-tile').find((t) => t.tabIndex === 0)!.focus();
      await userEvent.keyboard('{End}');
      await userEvent.keyboard('{Shift>}{F10}{/Shift}');
      expect(focused().textContent).toBe('Open');
      await userEvent.keyboard('{Escape}');
      expect(q('.scene-menu')).toBeNull();
      expect(nameOf(focused())).toBe('Scene 10000');

      await userEvent.keyboard('{Shift>}{F10}{/Shift}');
      await userEvent.keyboard('{Tab}{Tab}{Enter}');
      expect(props.onDuplicate).toHaveBeenCalledWith('s000009999');
      expect(nameOf(focused())).toBe('Scene 10000');

      await userEvent.keyboard('{Shift>}{F10}{/Shift}');
      await userEvent.keyboard('{Tab}{Enter}');
      expect(focused()).toBe(tile('s000009999').querySelector('input'));
      await userEvent.keyboard('{Control>}a{/Control}Last{Enter}');
      expect(props.onRename).toHaveBeenCalledWith('s000009999', 'Last');
      expect(nameOf(focused())).toBe('Scene 10000');
    });
  });

  it('a menu near the bottom-right corner keeps 180 px from both edges; it goes with its scene', async () => {
    const props = homeProps();
    mounted = mount(<HomeOverlay {...props} />);
    tile('bbbbbbbbbb').dispatchEvent(
      new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: innerWidth - 5, clientY: innerHeight - 5 }),
    );
    await expect.poll(() => q('.scene-menu')).not.toBeNull();
    const box = q('.scene-menu')!.getBoundingClientRect();
    expect(box.left).toBe(innerWidth - 180);
    expect(box.top).toBe(innerHeight - 180);
    mounted.rerender(<HomeOverlay {...props} scenes={scenes.filter((s) => s.id !== 'bbbbbbbbbb')} />);
    expect(q('.scene-menu')).toBeNull();
  });
});

function panelProps(over: Partial<ScenePanelProps> = {}): ScenePanelProps {
  return {
    open: true,
    scenes,
    activeId: 'bbbbbbbbbb',
    onToggle: vi.fn(),
    onSwitch: vi.fn(),
    onNew: vi.fn(),
    onDuplicate: vi.fn(),
    onRename: vi.fn(),
    onDelete: vi.fn(),
    ...over,
  };
}
const row = (id: string) => q(`.scene-row[data-scene-id="${id}"]`)!;

describe('ScenePanel', () => {
  it('collapsed, it is one toggle button', async () => {
    const props = panelProps({ open: false });
    mounted = mount(<ScenePanel {...props} />);
    expect(q('.scene-panel')).toBeNull();
    await userEvent.click(q('.scene-toggle')!);
    expect(props.onToggle).toHaveBeenCalledTimes(1);
  });

  it('lists rows with times and the active mark; a row click switches', async () => {
    const props = panelProps();
    mounted = mount(<ScenePanel {...props} />);
    expect(qa('.scene-time').map((t) => t.textContent)).toEqual(['just now', '2 min ago', '1 day ago']);
    expect(qa('.scene-row.active').map((r) => r.dataset.sceneId)).toEqual(['bbbbbbbbbb']);
    expect(row('aaaaaaaaaa').querySelector('img')?.getAttribute('src')).toBe(png);
    expect(row('bbbbbbbbbb').querySelector('img')).toBeNull();
    expect(row('bbbbbbbbbb').querySelector('.scene-thumb-empty')).not.toBeNull();
    await userEvent.click(row('cccccccccc'));
    expect(props.onSwitch).toHaveBeenCalledWith('cccccccccc');
    await userEvent.click(q('[title="New scene"]')!);
    expect(props.onNew).toHaveBeenCalledTimes(1);
  });

  it('with 10,000 scenes builds the rows in view, and the rest as the list scrolls', async () => {
    const props = panelProps({ scenes: many, activeId: 's000000000' });
    mounted = mount(<ScenePanel {...props} />);
    expect(qa('.scene-row').length).toBeGreaterThan(0);
    expect(qa('.scene-row').length).toBeLessThan(200);
    const list = q('.scene-list')!;
    list.scrollTop = list.scrollHeight;
    await expect.poll(() => qa('.scene-name').some((n) => n.textContent === 'Scene 10000')).toBe(true);
    expect(qa('.scene-row').length).toBeLessThan(200);
    await userEvent.click(row('s000009999'));
    expect(props.onSwitch).toHaveBeenCalledWith('s000009999');
  });

  it('renames by double-click: Enter commits once, Escape cancels', async () => {
    const props = panelProps();
    mounted = mount(<ScenePanel {...props} />);
    await userEvent.dblClick(row('cccccccccc').querySelector('.scene-name')!);
    const field = row('cccccccccc').querySelector<HTMLInputElement>('input.scene-name-edit')!;
    expect(document.activeElement).toBe(field);
    await userEvent.fill(field, 'Panel name');
    await userEvent.keyboard('{Enter}');
    await expect.poll(() => row('cccccccccc').querySelector('input')).toBeNull();
    expect(props.onRename).toHaveBeenCalledTimes(1);
    expect(props.onRename).toHaveBeenCalledWith('cccccccccc', 'Panel name');

    await userEvent.dblClick(row('aaaaaaaaaa').querySelector('.scene-name')!);
    await userEvent.fill(row('aaaaaaaaaa').querySelector('input')!, 'Nope');
    await userEvent.keyboard('{Escape}');
    await expect.poll(() => row('aaaaaaaaaa').querySelector('input')).toBeNull();
    expect(props.onRename).toHaveBeenCalledTimes(1);
  });

  it('the "More" menu: toggles, closes on an outside click that reaches nothing else, and its entries act', async () => {
    const props = panelProps();
    mounted = mount(<ScenePanel {...props} />);
    const more = (id: string) => row(id).querySelector<HTMLElement>('[title="More"]')!;
    await userEvent.click(more('cccccccccc'), { force: true });
    expect(q('.scene-menu')).not.toBeNull();
    expect(props.onSwitch).not.toHaveBeenCalled();
    await userEvent.click(document.body, { position: { x: 600, y: 400 } });
    expect(q('.scene-menu')).toBeNull();
    expect(props.onSwitch).not.toHaveBeenCalled();

    await userEvent.click(more('cccccccccc'), { force: true });
    expect(menuButton('Delete').disabled).toBe(false);
    await userEvent.click(menuButton('Delete'));
    expect(props.onDelete).toHaveBeenCalledWith(scenes[2]);
    expect(props.onSwitch).not.toHaveBeenCalled();

    await userEvent.click(more('cccccccccc'), { force: true });
    await userEvent.click(menuButton('Duplicate'));
    expect(props.onDuplicate).toHaveBeenCalledWith('cccccccccc');

    await userEvent.click(more('aaaaaaaaaa'), { force: true });
    await userEvent.click(menuButton('Rename'));
    expect(row('aaaaaaaaaa').querySelector('input')).not.toBeNull();
  });

  it('keeps its rows in place while the pointer is over it, re-sorted once it leaves', async () => {
    const props = panelProps();
    const order = () => qa('.scene-row').map((r) => r.dataset.sceneId);
    mounted = mount(<ScenePanel {...props} />);
    await userEvent.hover(row('cccccccccc'));
    // A switch saved the current scene, which moved to the top of the list; a new one came too.
    const added = { id: 'dddddddddd', name: 'Delta', created: now, modified: now };
    mounted.rerender(<ScenePanel {...props} scenes={[added, scenes[2], scenes[0], scenes[1]]} />);
    expect(order()).toEqual(['dddddddddd', 'aaaaaaaaaa', 'bbbbbbbbbb', 'cccccccccc']);
    await userEvent.dblClick(row('aaaaaaaaaa').querySelector('.scene-name')!);
    const field = row('aaaaaaaaaa').querySelector<HTMLInputElement>('input.scene-name-edit')!;
    // Leaving the panel mid-rename keeps the rows, and the field its focus, until the rename ends.
    await userEvent.unhover(row('aaaaaaaaaa'));
    await userEvent.keyboard('Half');
    expect(order()).toEqual(['dddddddddd', 'aaaaaaaaaa', 'bbbbbbbbbb', 'cccccccccc']);
    expect(document.activeElement).toBe(field);
    expect(props.onRename).not.toHaveBeenCalled();
    await userEvent.keyboard('{Escape}');
    await expect.poll(order).toEqual(['dddddddddd', 'cccccccccc', 'aaaaaaaaaa', 'bbbbbbbbbb']);
    expect(props.onRename).not.toHaveBeenCalled();
  });

  it('Delete is disabled with one scene', async () => {
    mounted = mount(<ScenePanel {...panelProps({ scenes: [scenes[0]] })} />);
    await userEvent.click(row('aaaaaaaaaa').querySelector<HTMLElement>('[title="More"]')!, { force: true });
    expect(menuButton('Delete').disabled).toBe(true);
  });
});
