import { act, useRef } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import { defaultStyle, lightBackgrounds } from '../engine/core/tables';
import type { ToolId } from '../engine/core/types';
import { defaultPreferences } from '../scenes/store';
import type { Preferences } from '../scenes/types';
import { useChromeActions, usePrefsCell } from './actions';
import { commandRunner, type CommandContext } from './commands';
import { useKeyboardShortcuts } from './keyboard';
import './styles/index.css';
import { createCursorReadout } from './cursorReadout';
import { StatusBar, type StatusBarProps } from './StatusBar';
import { Toolbar, type ToolbarProps } from './Toolbar';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLDivElement | null = null;

function render(node: React.ReactNode) {
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  act(() => root!.render(node));
  return host;
}

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = null;
  host = null;
});

const noop = () => {};

/** The real command table over a context that records what the commands reach. */
function tableRunner(over: Partial<CommandContext> = {}, calls: string[] = []) {
  const engine = { undo: () => calls.push('undo'), redo: () => calls.push('redo') };
  return commandRunner(() => ({
    engine, canUndo: false, canRedo: false,
    pickTool: (t: string) => calls.push(`pick ${t}`),
    insertImage: () => calls.push('insertImage'),
    cycleGrid: () => calls.push('cycleGrid'),
    toggleSmartSnap: () => calls.push('toggleSmartSnap'),
    openClear: () => calls.push('openClear'),
    openExport: () => calls.push('openExport'),
    ...over,
  }) as unknown as CommandContext);
}

function toolbarProps(over: Partial<ToolbarProps> = {}): ToolbarProps {
  return {
    tool: 'select', commands: tableRunner(), gridMode: 'dot', gridSize: 10, onGridSize: noop,
    background: 'quarn', onBackground: noop, snapEnabled: true, theme: 'dark',
    onToggleTheme: noop, onShare: noop, onHome: noop, isDesktop: false, ...over,
  };
}

const q = (el: HTMLElement, sel: string) => el.querySelector<HTMLElement>(sel);

describe('Toolbar', () => {
  it('marks only the App tool active; the picture button never', () => {
    const calls: string[] = [];
    const el = render(<Toolbar {...toolbarProps({ tool: 'ngon', commands: tableRunner({}, calls) })} />);
    expect([...el.querySelectorAll('[data-tool].active')].map((b) => b.getAttribute('data-tool'))).toEqual(['ngon']);
    act(() => q(el, '[data-tool="image"]')!.click());
    act(() => q(el, '[data-tool="rect"]')!.click());
    expect(calls).toEqual(['insertImage', 'pick rect']);
    expect(el.querySelectorAll('[data-tool]')).toHaveLength(15);
    expect(el.querySelectorAll('.tool-sep')).toHaveLength(4);
  });

  it.each([
    ['off', 'circle'],
    ['dot', 'circle,circle,circle,circle,circle,circle,circle,circle,circle'],
    ['line', 'rect,path'],
    ['weird', 'rect,path'],
  ])('shows the grid icon of mode %s', (mode, shapes) => {
    const el = render(<Toolbar {...toolbarProps({ gridMode: mode as never })} />);
    const svg = q(el, '[data-control="grid"] svg')!;
    expect([...svg.children].map((c) => c.tagName).join(',')).toBe(shapes);
    expect(q(el, '[data-control="grid"]')!.title).toBe(`Grid: ${mode} (G) — right-click for size`);
  });

  it('passes Shift on the share button as the read-only request', () => {
    const asked: boolean[] = [];
    const el = render(<Toolbar {...toolbarProps({ onShare: (ro) => asked.push(ro) })} />);
    const share = q(el, '[data-control="share"]')!;
    act(() => share.dispatchEvent(new MouseEvent('click', { bubbles: true, shiftKey: true })));
    act(() => share.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    expect(asked).toEqual([true, false]);
  });

  it('has no share and no download button on the desktop, but keeps Quarn 2D and Export', () => {
    const el = render(<Toolbar {...toolbarProps({ isDesktop: true })} />);
    expect(q(el, '[data-control="share"]')).toBeNull();
    expect(q(el, '[data-control="download"]')).toBeNull();
    expect(q(el, '[data-control="quarn2d"]')!.title).toBe('Open in Quarn 2D');
    expect(q(el, '[data-control="export"]')!.title).toBe('Export (Ctrl+Shift+E)');
  });

  it('keeps the left group wide without the home button', () => {
    const el = render(<Toolbar {...toolbarProps({ onHome: undefined })} />);
    expect(el.querySelector('[title="Home — all scenes"]')).toBeNull();
    const left = el.querySelector('.toolbar')!.firstElementChild as HTMLElement;
    expect(left.getBoundingClientRect().width).toBeGreaterThanOrEqual(150);
  });

  it.each([
    ['quarn', 'solid'],
    ['blueprint', 'solid'],
    ['white', 'none'],
    ['parchment', 'none'],
    ['legal', 'none'],
  ])('draws the %s indicator with border %s', (background, style) => {
    const el = render(<Toolbar {...toolbarProps({ background: background as never })} />);
    expect(getComputedStyle(q(el, '.color-swatch-indicator')!).borderTopStyle).toBe(style);
  });

  it('enables undo and redo by the command table and names the theme to come', () => {
    const calls: string[] = [];
    const el = render(<Toolbar {...toolbarProps({ commands: tableRunner({ canUndo: true }, calls), theme: 'light' })} />);
    expect((q(el, '[data-control="undo"]') as HTMLButtonElement).disabled).toBe(false);
    expect((q(el, '[data-control="redo"]') as HTMLButtonElement).disabled).toBe(true);
    expect(q(el, '[data-control="theme"]')!.title).toBe('Switch to dark theme');
  });

  it('runs its buttons through the command table', () => {
    const calls: string[] = [];
    const el = render(<Toolbar {...toolbarProps({ commands: tableRunner({ canUndo: true, canRedo: true }, calls) })} />);
    for (const id of ['grid', 'snap', 'undo', 'redo', 'clear', 'export']) act(() => q(el, `[data-control="${id}"]`)!.click());
    expect(calls).toEqual(['cycleGrid', 'toggleSmartSnap', 'undo', 'redo', 'openClear', 'openExport']);
  });
});

describe('Toolbar overflow', () => {
  const narrow = (props: ToolbarProps, width = 900) => render(<div style={{ width }}><Toolbar {...props} /></div>);
  const more = (el: HTMLElement) => act(() => q(el, '[data-control="more"]')!.click());
  const entry = (el: HTMLElement, id: string) => q(el, `[data-more-item="${id}"]`)!;

  it('keeps everything in the bar when there is room, and shows no More button', () => {
    const el = narrow(toolbarProps(), 1900);
    expect(q(el, '[data-control="more"]')).toBeNull();
    expect(q(el, '[data-control="download"]')!.textContent!.trim()).toBe('Download the app');
  });

  it('lists the moved controls with their titles; each entry acts like its button', () => {
    const calls: string[] = [];
    const shares: boolean[] = [];
    const backgrounds: string[] = [];
    const el = narrow(toolbarProps({
      commands: tableRunner({ canUndo: true }, calls), onShare: (ro) => shares.push(ro), onBackground: (b) => backgrounds.push(b),
    }));
    more(el);
    expect([...el.querySelectorAll('[data-more-item]')].map((b) => b.textContent)).toEqual([
      'Grid: dot (G) — right-click for size', 'Smart snap: on (M)', 'Background (quarn)', 'Undo (Ctrl+Z)', 'Redo (Ctrl+Shift+Z)',
      'Clear canvas', 'Switch to light theme', 'Copy share link · Shift+click = read-only', 'Download the app', 'Quarn 2D',
    ]);
    expect(q(el, '[data-control="export"]')).not.toBeNull();
    expect((entry(el, 'redo') as HTMLButtonElement).disabled).toBe(true);
    act(() => entry(el, 'undo').click());
    expect(q(el, '[data-menu="more"]')).toBeNull();
    more(el);
    act(() => entry(el, 'share').dispatchEvent(new MouseEvent('click', { bubbles: true, shiftKey: true })));
    more(el);
    act(() => entry(el, 'background').click());
    act(() => q(el, '[data-background="white"]')!.click());
    more(el);
    act(() => entry(el, 'grid').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })));
    expect(q(el, '[data-menu="grid-size"]')).not.toBeNull();
    expect([calls, shares, backgrounds]).toEqual([['undo'], [true], ['white']]);
  });

  it('closes on Escape, which goes no further', async () => {
    const windowKeys: string[] = [];
    const rec = (e: KeyboardEvent) => windowKeys.push(e.key);
    window.addEventListener('keydown', rec);
    const el = narrow(toolbarProps(), 1024);
    await userEvent.keyboard('{Escape}');
    more(el);
    expect(q(el, '[data-menu="more"]')).not.toBeNull();
    await userEvent.keyboard('{Escape}');
    window.removeEventListener('keydown', rec);
    expect(q(el, '[data-menu="more"]')).toBeNull();
    expect(windowKeys).toEqual(['Escape']);
  });
});

function statusProps(over: Partial<StatusBarProps> = {}): StatusBarProps {
  return {
    tool: 'select', gridMode: 'dot', cursor: createCursorReadout(), zoom: 1, count: 0, saveState: 'saved',
    scaleActive: false, hasSelection: false, ...over,
  };
}

describe('StatusBar', () => {
  it('shows the scale flag only while a reference is set, and the save state', () => {
    const el = render(<StatusBar {...statusProps({ scaleActive: true, saveState: 'saving', gridMode: 'line' })} />);
    expect(q(el, '[data-status="scale"]')!.textContent).toBe('~ Scale active');
    expect(q(el, '[data-status="save"]')!.textContent).toBe('SAVING...');
    expect(q(el, '[data-status="grid"]')!.title).toBe('Grid: line');
    act(() => root!.render(<StatusBar {...statusProps({ gridMode: 'bogus' as never })} />));
    expect(q(el, '[data-status="scale"]')).toBeNull();
    expect(q(el, '[data-status="grid"]')).toBeNull();
    expect(q(el, '[data-status="save"]')!.textContent).toBe('SAVED');
  });

  it('cuts a long hint with an ellipsis and keeps the cursor centred', () => {
    const el = render(
      <div style={{ width: 700 }}>
        <StatusBar {...statusProps({ tool: 'spline', cursor: createCursorReadout({ x: 12.5, y: -0.4 }) })} />
      </div>,
    );
    const hint = q(el, '[data-status="hint"]')!;
    expect(hint.getBoundingClientRect().width).toBeLessThanOrEqual(360);
    expect(hint.scrollWidth).toBeGreaterThan(hint.clientWidth);
    expect(getComputedStyle(hint).textOverflow).toBe('ellipsis');
    expect(q(el, '[data-status="cursor"]')!.textContent).toBe('13, 0');
  });
});

describe('preference and key hooks', () => {
  it('build every action on the latest preferences, also between renders', () => {
    const stored: Preferences[] = [];
    let api: ReturnType<typeof useChromeActions> | null = null;
    const engine = {
      style: { ...defaultStyle }, gridMode: 'dot' as const, gridSize: 10, viewOnly: false,
      setTool: noop, setGrid: noop, setBackground: () => false, toggleSnap: () => false,
    };
    function Probe() {
      const { prefs } = usePrefsCell(defaultPreferences, (p) => stored.push(p));
      const lastTool = useRef<ToolId>('select');
      api = useChromeActions({
        engine: () => engine, prefs, lastTool, setAppTool: noop, openSidesDialog: noop,
        showToast: noop, scheduleSave: noop, lightBackgrounds,
      });
      return null;
    }
    render(<Probe />);
    act(() => {
      api!.rememberRecentColor('#AA0000');
      api!.pickTool('pencil');
      api!.toggleSmartSnap();
    });
    expect(stored.at(-1)).toMatchObject({ recentColors: ['#aa0000'], smartSnap: false });
    expect(stored.at(-1)!.toolPrefs).toEqual({
      select: {
        stroke: '#f0f0f4', strokeWidth: 3, lineStyle: 'solid', opacity: 1, font: 'hand', fontSize: 16,
        sloppiness: 0, arrowStartCap: 'none', arrowEndCap: 'closed',
      },
    });
  });

  it('listen to keys once per mount, again after a remount', () => {
    const seen: string[] = [];
    function Keys() {
      useKeyboardShortcuts(() => ({ homeOpen: false, engine: { activeElement: () => null }, toggleHelp: () => seen.push('help') }) as never);
      return null;
    }
    render(<Keys />);
    act(() => root!.unmount());
    root = createRoot(host!);
    act(() => root!.render(<Keys />));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: '?' }));
    expect(seen).toEqual(['help']);
  });
});
