import { describe, expect, it } from 'vitest';
import { defaultStyle, lightBackgrounds } from '../engine/core/tables';
import type { BackgroundKey, GridMode, Style, ToolId } from '../engine/core/types';
import { defaultPreferences } from '../scenes/store';
import type { Preferences } from '../scenes/types';
import { createChromeActions, withRecentColor, type ActionEngine, type ChromeActions } from './actions';

/** The nine remembered fields of the default style, written out. */
const defaultToolStyle = {
  stroke: '#f0f0f4', strokeWidth: 3, lineStyle: 'solid', opacity: 1, font: 'hand', fontSize: 16,
  sloppiness: 0, arrowStartCap: 'none', arrowEndCap: 'closed',
};

function setup(opts: { engine?: boolean; prefs?: Partial<Preferences>; viewOnly?: boolean } = {}) {
  const log: string[] = [];
  const toasts: string[] = [];
  const stored: Preferences[] = [];
  const classes = new Set<string>();
  let prefs: Preferences = { ...defaultPreferences, ...opts.prefs };
  let appTool: ToolId = 'select';
  let actions!: ChromeActions;
  let engine: (ActionEngine & { snap: boolean; background: string; answer: unknown; onSetTool?: () => void }) | null = null;
  if (opts.engine !== false) {
    const e = {
      style: { ...defaultStyle } as Style,
      gridMode: 'dot' as GridMode,
      gridSize: 10,
      viewOnly: opts.viewOnly ?? false,
      snap: true,
      background: 'quarn',
      // What setBackground answers; whether the stroke switches is the engine's rule, tested with the engine.
      answer: { strokeSwitched: false } as unknown,
      onSetTool: undefined as undefined | (() => void),
      setTool(tool: ToolId) {
        log.push(`setTool ${tool}`);
        this.onSetTool?.();
      },
      setGrid(mode: GridMode, size: number) {
        log.push(`setGrid ${mode} ${size}`);
        this.gridMode = mode;
        this.gridSize = size;
      },
      setBackground(key: BackgroundKey) {
        log.push(`setBackground ${key}`);
        this.background = key;
        return this.answer;
      },
      toggleSnap() {
        this.snap = !this.snap;
        return this.snap;
      },
      // Present so that a test notices if anything restyles the selection through it.
      setStyle() {
        log.push('setStyle');
      },
    };
    engine = e;
  }
  actions = createChromeActions({
    engine: () => engine,
    prefs: {
      get: () => prefs,
      set: (p) => {
        prefs = p;
        stored.push(p);
      },
    },
    lastTool: { current: 'select' },
    setAppTool: (t) => {
      appTool = t;
    },
    openSidesDialog: () => log.push('sides'),
    showToast: (m) => toasts.push(m),
    scheduleSave: () => log.push('scheduleSave'),
    lightBackgrounds,
    root: { classList: { toggle: (name: string, on?: boolean) => (on ? classes.add(name) : classes.delete(name)) } },
  });
  return { actions, engine, log, toasts, stored, classes, prefs: () => prefs, appTool: () => appTool };
}

describe('pickTool', () => {
  it('remembers the style of the tool left and brings back the one picked', () => {
    const t = setup();
    const e = t.engine!;
    t.actions.pickTool('pencil');
    expect(t.prefs().toolPrefs.select).toEqual(defaultToolStyle);
    expect(e.style).toEqual(defaultStyle);
    e.style = { ...e.style, strokeWidth: 10, stroke: '#ef4444', fill: '#00ff00', cornerRadius: 0 };
    t.actions.pickTool('rect');
    expect(e.style.strokeWidth).toBe(10);
    e.style = { ...e.style, strokeWidth: 1 };
    t.actions.pickTool('pencil');
    // Pencil gets its nine fields back; fill and corner radius carry over.
    expect(e.style).toMatchObject({ strokeWidth: 10, stroke: '#ef4444', fill: '#00ff00', cornerRadius: 0 });
    t.actions.pickTool('rect');
    expect(e.style.strokeWidth).toBe(1);
    expect(t.appTool()).toBe('rect');
    expect(t.log).toEqual(['setTool pencil', 'setTool rect', 'setTool pencil', 'setTool rect']);
  });

  it('picking the active tool again stores and re-applies its style and sets the tool again', () => {
    const t = setup();
    t.actions.pickTool('arrow');
    t.engine!.style = { ...t.engine!.style, arrowEndCap: 'dot' };
    t.actions.pickTool('arrow');
    expect(t.prefs().toolPrefs.arrow?.arrowEndCap).toBe('dot');
    expect(t.engine!.style.arrowEndCap).toBe('dot');
    expect(t.log).toEqual(['setTool arrow', 'setTool arrow']);
  });

  it('never restyles the selection through setStyle', () => {
    const t = setup({ prefs: { toolPrefs: { rect: { strokeWidth: 6 } } } });
    t.actions.pickTool('rect');
    expect(t.engine!.style.strokeWidth).toBe(6);
    expect(t.log).not.toContain('setStyle');
  });

  it('applies only the present, valid fields of a stored entry', () => {
    const stored = { stroke: '#123456', strokeWidth: 'thick', opacity: 7, font: 'code', fontSize: undefined };
    const t = setup({ prefs: { toolPrefs: { text: stored as never } } });
    t.actions.pickTool('text');
    expect(t.engine!.style).toEqual({ ...defaultStyle, stroke: '#123456', font: 'code' });
  });

  it('treats a damaged toolPrefs as empty', () => {
    const t = setup({ prefs: { toolPrefs: null as never } });
    t.actions.pickTool('line');
    expect(Object.keys(t.prefs().toolPrefs)).toEqual(['select']);
  });

  it('opens the sides dialog for ngon every time, with or without an engine', () => {
    const t = setup();
    t.actions.pickTool('ngon');
    t.actions.pickTool('ngon');
    expect(t.log.filter((l) => l === 'sides')).toHaveLength(2);
    const bare = setup({ engine: false });
    bare.actions.pickTool('ngon');
    expect(bare.appTool()).toBe('ngon');
    expect(bare.log).toEqual(['sides']);
    expect(bare.stored).toEqual([]);
  });

  it('keeps a recent colour recorded while the tool is being picked', () => {
    const t = setup();
    t.engine!.onSetTool = () => t.actions.rememberRecentColor('#ABCDEF');
    t.actions.pickTool('pencil');
    expect(t.prefs().recentColors).toEqual(['#abcdef']);
    // The colour's record is built on the one pickTool stored, so the style it remembered is kept.
    expect(t.prefs().toolPrefs).toEqual({ select: defaultToolStyle });
    t.engine!.onSetTool = undefined;
    t.actions.rememberRecentColor('#111111');
    t.actions.pickTool('rect');
    expect(t.prefs().recentColors).toEqual(['#111111', '#abcdef']);
  });
});

describe('recent colours', () => {
  it.each([
    [[], '#FF0000', ['#ff0000']],
    [['#111111', '#ff0000', '#222222'], '#FF0000', ['#ff0000', '#111111', '#222222']],
    [['#1', '#2', '#3', '#4', '#5'], '#6', ['#6', '#1', '#2', '#3', '#4']],
    [undefined, '#abc', ['#abc']],
    [['#1', 42, null], '#2', ['#2', '#1']],
  ])('%o with %s gives %o', (list, color, want) => {
    expect(withRecentColor(list, color)).toEqual(want);
  });
});

describe('grid actions', () => {
  it('cycles from the canvas grid, not the preferences', () => {
    const t = setup({ prefs: { gridMode: 'dot' } });
    t.engine!.gridMode = 'line';
    t.actions.cycleGrid();
    expect(t.engine!.gridMode).toBe('off');
    expect(t.prefs().gridMode).toBe('off');
    t.actions.cycleGrid();
    t.actions.cycleGrid();
    expect(t.log).toEqual(['setGrid off 10', 'setGrid dot 10', 'setGrid line 10']);
  });

  it('changes the size with the canvas mode and schedules no save', () => {
    const t = setup();
    t.engine!.gridMode = 'line';
    t.actions.changeGridSize(50);
    expect(t.log).toEqual(['setGrid line 50']);
    expect(t.prefs().gridSize).toBe(50);
  });

  it('does nothing without an engine', () => {
    const t = setup({ engine: false });
    t.actions.cycleGrid();
    t.actions.changeGridSize(20);
    t.actions.toggleSmartSnap();
    t.actions.changeBackground('white');
    expect(t.stored).toEqual([]);
    expect(t.toasts).toEqual([]);
  });
});

describe('toggleTheme', () => {
  it.each([
    ['dark', 'quarn', 'light', 'white', ['setBackground white']],
    ['light', 'white', 'dark', 'quarn', ['setBackground quarn']],
    ['dark', 'parchment', 'light', 'parchment', []],
    ['light', 'blueprint', 'dark', 'blueprint', []],
    [undefined, 'quarn', 'light', 'white', ['setBackground white']],
  ] as const)('theme %s on %s becomes %s on %s', (theme, bg, nextTheme, nextBg, calls) => {
    const t = setup({ prefs: { theme: theme as never, background: bg } });
    t.actions.toggleTheme();
    expect(t.prefs()).toMatchObject({ theme: nextTheme, background: nextBg });
    expect(t.classes.has('light')).toBe(nextTheme === 'light');
    expect(t.log).toEqual(calls);
    expect(t.toasts).toEqual([]);
  });

  it('shows no toast even when the engine switched the stroke', () => {
    const t = setup();
    t.engine!.answer = { strokeSwitched: true };
    t.actions.toggleTheme();
    t.actions.toggleTheme();
    expect(t.log).toEqual(['setBackground white', 'setBackground quarn']);
    expect(t.prefs()).toMatchObject({ theme: 'dark', background: 'quarn' });
    expect(t.toasts).toEqual([]);
  });

  it('flips only the class and the theme before the engine exists', () => {
    const t = setup({ engine: false });
    t.actions.toggleTheme();
    expect(t.prefs()).toMatchObject({ theme: 'light', background: 'quarn' });
    expect(t.classes.has('light')).toBe(true);
  });
});

describe('toggleSmartSnap', () => {
  it('stores the engine answer and says so', () => {
    const t = setup();
    t.actions.toggleSmartSnap();
    t.actions.toggleSmartSnap();
    expect(t.stored.map((p) => p.smartSnap)).toEqual([false, true]);
    expect(t.toasts).toEqual(['Smart snap off', 'Smart snap on']);
  });
});

describe('changeBackground', () => {
  const told = ['Switching to light background — stroke color updated.'];
  it.each([
    ['white', { strokeSwitched: true }, told],
    ['legal', { strokeSwitched: true }, told],
    ['parchment', true, told],
    ['white', { strokeSwitched: false }, []],
    ['white', false, []],
    ['quarn', { strokeSwitched: true }, []],
    ['blueprint', true, []],
  ] as const)('%s with the engine answering %o tells %o, stores the key and saves', (key, answer, toasts) => {
    const t = setup();
    t.engine!.answer = answer;
    t.actions.changeBackground(key);
    expect(t.toasts).toEqual(toasts);
    expect(t.prefs().background).toBe(key);
    expect(t.log).toEqual([`setBackground ${key}`, 'scheduleSave']);
  });

  it('schedules no save in the view-only mode', () => {
    const t = setup({ viewOnly: true });
    t.actions.changeBackground('grey');
    expect(t.prefs().background).toBe('grey');
    expect(t.log).toEqual(['setBackground grey']);
  });

});
