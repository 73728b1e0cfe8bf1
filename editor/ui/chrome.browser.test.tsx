import { act, useRef } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { defaultStyle, lightBackgrounds } from '../engine/tables';
import type { ToolId } from '../engine/types';
import { defaultPreferences } from '../scenes/store';
import type { Preferences } from '../scenes/types';
import { useChromeActions, usePrefsCell } from './actions';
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

function toolbarProps(over: Partial<ToolbarProps> = {}): ToolbarProps {
  return {
    tool: 'select', onPick: noop, gridMode: 'dot', gridSize: 10, onCycleGrid: noop, onGridSize: noop,
    background: 'quarn', onBackground: noop, snapEnabled: true, onToggleSnap: noop, theme: 'dark',
    onToggleTheme: noop, onShare: noop, onHome: noop, canUndo: false, canRedo: false, onUndo: noop,
    onRedo: noop, onClear: noop, onExport: noop, isDesktop: false, ...over,
  };
}

const q = (el: HTMLElement, sel: string) => el.querySelector<HTMLElement>(sel);

describe('Toolbar', () => {
  it('marks only the App tool active; the picture button never', () => {
    const picked: string[] = [];
    const el = render(<Toolbar {...toolbarProps({ tool: 'ngon', onPick: (t) => picked.push(t) })} />);
    expect([...el.querySelectorAll('[data-tool].active')].map((b) => b.getAttribute('data-tool'))).toEqual(['ngon']);
    act(() => q(el, '[data-tool="image"]')!.click());
    expect(picked).toEqual(['image']);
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

  it('enables undo and redo from the inputs and names the theme to come', () => {
    const el = render(<Toolbar {...toolbarProps({ canUndo: true, theme: 'light' })} />);
    expect((q(el, '[data-control="undo"]') as HTMLButtonElement).disabled).toBe(false);
    expect((q(el, '[data-control="redo"]') as HTMLButtonElement).disabled).toBe(true);
    expect(q(el, '[data-control="theme"]')!.title).toBe('Switch to dark theme');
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
    expect(stored.at(-1)!.toolPrefs.select).toBeDefined();
  });

  it('listen to keys once per mount, again after a remount', () => {
    const seen: string[] = [];
    function Keys() {
      useKeyboardShortcuts(() => ({ homeOpen: false, engine: { canvas: { getActiveObject: () => null } }, toggleHelp: () => seen.push('help') }) as never);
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
