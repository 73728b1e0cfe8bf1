// Tool switching and preference actions of the App. Each keeps the engine,
// the App's preferences and the stored preferences in step.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { ArrowCap, BackgroundKey, FontKey, GridMode, LineStyle, Style, ToolId } from '../engine/core/types';
import type { Preferences, ToolStyle } from '../scenes/types';

/** The slice of `CanvasEngine` these actions drive. */
export interface ActionEngine {
  style: Style;
  gridMode: GridMode;
  gridSize: number;
  viewOnly: boolean;
  setTool(tool: ToolId): unknown;
  setGrid(mode: GridMode, size: number): unknown;
  /** Answers whether the stroke was switched (a flag or a result record). */
  setBackground(key: BackgroundKey): unknown;
  toggleSnap(): boolean;
}

/** The App's preferences: always the latest record, whatever has been rendered. */
export interface PrefsCell {
  get(): Preferences;
  /** Makes the record current and stores it (`updatePrefs`). */
  set(prefs: Preferences): void;
}

export interface ActionDeps {
  engine(): ActionEngine | null;
  prefs: PrefsCell;
  /** The tool whose style is remembered at the next switch. */
  lastTool: { current: ToolId };
  /** The App's `tool` state. */
  setAppTool(tool: ToolId): void;
  openSidesDialog(): void;
  showToast(msg: string): void;
  scheduleSave(): void;
  lightBackgrounds: readonly string[];
  /** The element that carries the "light" class; the document root by default. */
  root?: { classList: { toggle(name: string, force?: boolean): unknown } };
}

export interface ChromeActions {
  updatePrefs(prefs: Preferences): void;
  pickTool(tool: ToolId): void;
  rememberRecentColor(color: string): void;
  cycleGrid(): void;
  changeGridSize(size: number): void;
  toggleTheme(): void;
  toggleSmartSnap(): void;
  changeBackground(key: BackgroundKey): void;
}

export const RECENT_COLORS_MAX = 5;

export const nextGridMode = (mode: GridMode): GridMode => (mode === 'off' ? 'dot' : mode === 'dot' ? 'line' : 'off');

const lineStyles: readonly LineStyle[] = ['solid', 'dashed', 'dotdash', 'dotted'];
const fonts: readonly FontKey[] = ['hand', 'code', 'aptos'];
const caps: readonly ArrowCap[] = ['none', 'open', 'closed', 'dot'];
const positive = (v: unknown) => typeof v === 'number' && Number.isFinite(v) && v > 0;

// Stored entries are checked field by field, so a hand-edited or damaged
// record can never put a value on the canvas that the style controls lack.
const rememberedFields: { [K in keyof Required<ToolStyle>]: (v: unknown) => boolean } = {
  stroke: (v) => typeof v === 'string' && v.length > 0,
  strokeWidth: positive,
  lineStyle: (v) => lineStyles.includes(v as LineStyle),
  opacity: (v) => typeof v === 'number' && v >= 0 && v <= 1,
  font: (v) => fonts.includes(v as FontKey),
  fontSize: positive,
  sloppiness: (v) => v === 0 || v === 1 || v === 2,
  arrowStartCap: (v) => caps.includes(v as ArrowCap),
  arrowEndCap: (v) => caps.includes(v as ArrowCap),
};
const rememberedKeys = Object.keys(rememberedFields) as (keyof ToolStyle)[];

/** The nine fields of a style that each tool remembers. */
export function rememberStyle(style: Style): ToolStyle {
  const out: Record<string, unknown> = {};
  for (const k of rememberedKeys) out[k] = style[k];
  return out as ToolStyle;
}

/** The fields of a stored entry that are present, defined and valid. */
export function restorableFields(entry: unknown): Partial<Style> {
  if (!entry || typeof entry !== 'object') return {};
  const out: Record<string, unknown> = {};
  for (const k of rememberedKeys) {
    const v = (entry as Record<string, unknown>)[k];
    if (v !== undefined && Object.hasOwn(entry, k) && rememberedFields[k](v)) out[k] = v;
  }
  return out as Partial<Style>;
}

export function withRecentColor(list: unknown, color: string): string[] {
  const c = color.toLowerCase();
  const previous = Array.isArray(list) ? list.filter((x): x is string => typeof x === 'string') : [];
  return [c, ...previous.filter((x) => x !== c)].slice(0, RECENT_COLORS_MAX);
}

const strokeSwitched = (result: unknown): boolean =>
  typeof result === 'boolean' ? result : !!(result as { strokeSwitched?: boolean } | null)?.strokeSwitched;

const toolPrefsOf = (prefs: Preferences): Partial<Record<ToolId, ToolStyle>> =>
  prefs.toolPrefs && typeof prefs.toolPrefs === 'object' && !Array.isArray(prefs.toolPrefs) ? prefs.toolPrefs : {};

export function createChromeActions(deps: ActionDeps): ChromeActions {
  const prefs: PrefsCell = { get: () => deps.prefs.get(), set: (p) => deps.prefs.set(p) };
  const root = () => deps.root ?? document.documentElement;
  const update = (patch: Partial<Preferences>) => prefs.set({ ...prefs.get(), ...patch });

  return {
    updatePrefs: (p) => prefs.set(p),

    pickTool(tool) {
      const engine = deps.engine();
      if (engine) {
        const toolPrefs = { ...toolPrefsOf(prefs.get()) };
        toolPrefs[deps.lastTool.current] = rememberStyle(engine.style);
        // Remembered fields become the style of new elements only: going
        // through setStyle would restyle whatever is selected right now.
        const restored = restorableFields(toolPrefs[tool]);
        if (Object.keys(restored).length > 0) engine.style = { ...engine.style, ...restored };
        update({ toolPrefs });
        deps.lastTool.current = tool;
      }
      deps.setAppTool(tool);
      engine?.setTool(tool);
      if (tool === 'ngon') deps.openSidesDialog();
    },

    rememberRecentColor(color) {
      update({ recentColors: withRecentColor(prefs.get().recentColors, color) });
    },

    cycleGrid() {
      const engine = deps.engine();
      if (!engine) return;
      const next = nextGridMode(engine.gridMode);
      engine.setGrid(next, engine.gridSize);
      update({ gridMode: next });
    },

    changeGridSize(size) {
      const engine = deps.engine();
      if (!engine) return;
      engine.setGrid(engine.gridMode, size);
      update({ gridSize: size });
    },

    toggleTheme() {
      const current = prefs.get();
      const next = (current.theme ?? 'dark') === 'dark' ? 'light' : 'dark';
      root().classList.toggle('light', next === 'light');
      let bg = current.background;
      const engine = deps.engine();
      if (engine) {
        if (next === 'light' && bg === 'quarn') bg = 'white';
        else if (next === 'dark' && bg === 'white') bg = 'quarn';
        if (bg !== current.background) engine.setBackground(bg);
      }
      update({ theme: next, background: bg });
    },

    toggleSmartSnap() {
      const engine = deps.engine();
      if (!engine) return;
      const on = engine.toggleSnap();
      update({ smartSnap: on });
      deps.showToast(on ? 'Smart snap on' : 'Smart snap off');
    },

    changeBackground(key) {
      const engine = deps.engine();
      if (!engine) return;
      const switched = strokeSwitched(engine.setBackground(key));
      update({ background: key });
      if (switched && deps.lightBackgrounds.includes(key)) {
        deps.showToast('Switching to light background — stroke color updated.');
      }
      if (!engine.viewOnly) deps.scheduleSave();
    },
  };
}

/**
 * The App's preferences as state plus a cell that always holds the latest
 * record, so actions called from engine callbacks in the middle of another
 * action never build on a stale render.
 */
export function usePrefsCell(initial: Preferences, store: (prefs: Preferences) => void) {
  const [currentPrefs, setCurrentPrefs] = useState(initial);
  const latest = useRef(initial);
  const storeRef = useRef(store);
  storeRef.current = store;
  /** Takes a record in without storing it (the stored one read at start). */
  const adopt = useCallback((p: Preferences) => {
    latest.current = p;
    setCurrentPrefs(p);
  }, []);
  const cell = useMemo<PrefsCell>(
    () => ({
      get: () => latest.current,
      set: (p) => {
        latest.current = p;
        setCurrentPrefs(p);
        storeRef.current(p);
      },
    }),
    [],
  );
  return { currentPrefs, prefs: cell, adopt };
}

/** `createChromeActions` with an identity that lasts as long as the component. */
export function useChromeActions(deps: ActionDeps): ChromeActions {
  const ref = useRef(deps);
  ref.current = deps;
  return useMemo(
    () =>
      createChromeActions({
        engine: () => ref.current.engine(),
        get prefs() {
          return ref.current.prefs;
        },
        get lastTool() {
          return ref.current.lastTool;
        },
        setAppTool: (t) => ref.current.setAppTool(t),
        openSidesDialog: () => ref.current.openSidesDialog(),
        showToast: (m) => ref.current.showToast(m),
        scheduleSave: () => ref.current.scheduleSave(),
        get lightBackgrounds() {
          return ref.current.lightBackgrounds;
        },
        get root() {
          return ref.current.root;
        },
      }),
    [],
  );
}
