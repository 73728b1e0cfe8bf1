// The scene store: scenes, the active id and the preferences in local storage.
// Every function turns a storage failure into a neutral result and shows nothing.
import type { Preferences, SceneList, SceneRecord } from './types';
import { newSceneId } from './ids';
import {
  isBackgroundKey, isGridMode, isGridSize, isPlainObject, migrateBackground,
} from './validate';

export const storageKeys = {
  plotches: 'quarnplotch:plotches',
  scenes: 'quarnplotch:scenes',
  activeScene: 'quarnplotch:activeScene',
  scenesBackup: 'quarnplotch:plotches.bak',
  prefs: 'quarnplotch:prefs',
  lastOpen: 'quarnplotch:lastopen',
  /** A stored scene list that could not be read whole, kept before the list is written again. */
  unreadableScenes: 'quarnplotch:scenes.unreadable',
} as const;

export const defaultPreferences: Preferences = {
  gridMode: 'dot',
  gridSize: 10,
  background: 'quarn',
  toolPrefs: {},
  recentColors: [],
  smartSnap: true,
  theme: 'dark',
};

export const NEARLY_FULL_BYTES = 4_500_000;

const store = (): Storage => globalThis.localStorage;

function read(key: string): string | null {
  try {
    return store().getItem(key);
  } catch {
    return null;
  }
}

export function migrateRecord(record: SceneRecord): SceneRecord {
  if ((record.background as unknown) === 'dark') record.background = 'quarn';
  return record;
}

function parse(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

/**
 * Set when unreadable list text could not be kept: the list is then never
 * written over it, so nothing is lost without a trace (saves report failure).
 */
let unreadableNotKept = false;

function backUpUnreadable(text: string): void {
  try {
    store().setItem(storageKeys.unreadableScenes, text);
  } catch {
    unreadableNotKept = true;
  }
}

function migrateLegacy(): SceneList {
  const legacy = read(storageKeys.plotches);
  if (legacy === null) return [];
  try {
    const value: unknown = JSON.parse(legacy);
    if (!isPlainObject(value)) return [];
    const record = migrateRecord(value as SceneRecord);
    if (typeof record.name !== 'string' || record.name === '' || record.name === 'Plotch') {
      record.name = 'Untitled scene';
    }
    // Without an id the scene could never become the active one.
    if (typeof record.id !== 'string' || record.id === '') record.id = newSceneId();
    // The legacy key stays, so the migration runs again once the list may be written.
    if (unreadableNotKept) return [record];
    const s = store();
    s.setItem(storageKeys.scenesBackup, legacy);
    s.setItem(storageKeys.scenes, JSON.stringify([record]));
    s.setItem(storageKeys.activeScene, record.id);
    s.removeItem(storageKeys.plotches);
    console.info('[quarnplotch] migrated legacy plotch → scenes[] (backup kept)');
    return [record];
  } catch {
    return [];
  }
}

export function loadScenes(): SceneList {
  unreadableNotKept = false;
  const text = read(storageKeys.scenes);
  if (text === null) return migrateLegacy();
  const parsed = parse(text);
  if (parsed.ok && Array.isArray(parsed.value)) {
    const readable = parsed.value.filter(isPlainObject) as SceneRecord[];
    // Records that are not objects would vanish at the next write: keep the text first.
    if (readable.length !== parsed.value.length) backUpUnreadable(text);
    for (const r of readable) {
      // A record without an id could never be opened or saved on its own.
      if (typeof r.id !== 'string' || r.id === '') r.id = newSceneId();
    }
    return readable.map(migrateRecord);
  }
  backUpUnreadable(text);
  return migrateLegacy();
}

// Records are replaced, never changed, once they are in the list: the text of
// the scenes not on the canvas is made once instead of at every save.
const recordText = new WeakMap<SceneRecord, string>();

/** The list's JSON text, the same as JSON.stringify of the whole list. */
export function sceneListText(list: SceneList): string {
  const parts = list.map((r) => {
    let text = recordText.get(r);
    if (text === undefined) {
      text = JSON.stringify(r);
      recordText.set(r, text);
    }
    return text;
  });
  return `[${parts.join(',')}]`;
}

export function saveScenes(list: SceneList): boolean {
  if (unreadableNotKept) return false;
  try {
    store().setItem(storageKeys.scenes, sceneListText(list));
    return true;
  } catch {
    return false;
  }
}

export function getActiveSceneId(): string | null {
  return read(storageKeys.activeScene);
}

export function setActiveSceneId(id: string): void {
  try {
    store().setItem(storageKeys.activeScene, id);
  } catch {
    // ignored: the in-memory state stays as it is
  }
}

function freshDefaults(): Preferences {
  return { ...defaultPreferences, toolPrefs: {}, recentColors: [] };
}

export function loadPrefs(): Preferences {
  const text = read(storageKeys.prefs);
  if (text === null) return freshDefaults();
  const parsed = parse(text);
  if (!parsed.ok || !isPlainObject(parsed.value)) return freshDefaults();
  const prefs = { ...freshDefaults(), ...parsed.value } as Preferences & Record<string, unknown>;
  const d = defaultPreferences;
  prefs.background = migrateBackground(prefs.background) as Preferences['background'];
  // A hand-edited or damaged value must never break start-up.
  if (!isBackgroundKey(prefs.background)) prefs.background = d.background;
  if (!isGridMode(prefs.gridMode)) prefs.gridMode = d.gridMode;
  if (!isGridSize(prefs.gridSize)) prefs.gridSize = d.gridSize;
  if (prefs.theme !== 'dark' && prefs.theme !== 'light') prefs.theme = d.theme;
  if (typeof prefs.smartSnap !== 'boolean') prefs.smartSnap = d.smartSnap;
  if (!isPlainObject(prefs.toolPrefs)) prefs.toolPrefs = {};
  if (!Array.isArray(prefs.recentColors)) prefs.recentColors = [];
  else prefs.recentColors = prefs.recentColors.filter((c) => typeof c === 'string').slice(0, 5);
  return prefs;
}

export function savePrefs(prefs: Preferences): void {
  try {
    store().setItem(storageKeys.prefs, JSON.stringify(prefs));
  } catch {
    // ignored: the App goes on with the preferences in memory
  }
}

export function estimateStorageBytes(): number {
  let bytes = 0;
  for (const key of Object.values(storageKeys)) {
    const text = read(key);
    if (text !== null) bytes += text.length * 2;
  }
  return bytes;
}

export function isStorageNearlyFull(): boolean {
  return estimateStorageBytes() > NEARLY_FULL_BYTES;
}
