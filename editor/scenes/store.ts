// The scene store: scenes, the active id and the preferences in local storage.
// Every function turns a storage failure into a neutral result and shows nothing.
import type { Preferences, SceneList, SceneRecord } from './types';
import { isColorText } from '../shared/colorText';
import { linkedText } from '../shared/linkedText';
import { streamSafe } from '../shared/streamSafe';
import { fontSizeChoices, strokeWidthChoices } from '../engine/core/tables';
import { newSceneId } from './ids';
import {
  isBackgroundKey, isGridMode, isGridSize, isPlainObject, isPngDataUrl, migrateBackground,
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
    if (read(storageKeys.unreadableScenes) === text) return;
    store().setItem(storageKeys.unreadableScenes, text);
    unreadableKept = true;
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

/**
 * The stored records made fit for use: anything the views show has the right kind,
 * and every id is unique (a repeated id gets a fresh one, so both records stay).
 * Answers whether an id had to be given.
 */
function readableRecords(entries: unknown[]): { list: SceneList; reid: boolean } {
  const seen = new Set<string>();
  let reid = false;
  const list: SceneList = [];
  for (const entry of entries) {
    if (!isPlainObject(entry)) continue;
    const r = entry as SceneRecord;
    if (typeof r.id !== 'string' || r.id === '' || seen.has(r.id)) {
      r.id = newSceneId();
      reid = true;
    }
    seen.add(r.id);
    r.name = typeof r.name === 'string' ? streamSafe(r.name) : 'Untitled scene';
    if (!Number.isFinite(r.modified)) r.modified = 0;
    if ('thumb' in r && r.thumb !== '' && !isPngDataUrl(r.thumb)) delete r.thumb;
    list.push(migrateRecord(r));
  }
  return { list, reid };
}

/** Set when unreadable list text was kept under its own key, until the user has been told. */
let unreadableKept = false;

/** Whether stored scenes could not be read since the last call (so a copy was kept). */
export function takeUnreadableNotice(): boolean {
  const kept = unreadableKept;
  unreadableKept = false;
  return kept;
}

/** The list text this page last read or wrote, and the list it stands for. */
let lastSeen: { text: string; list: SceneList } | null = null;

export function loadScenes(): SceneList {
  unreadableNotKept = false;
  lastSeen = null;
  const text = read(storageKeys.scenes);
  if (text === null) return migrateLegacy();
  const parsed = parse(text);
  if (parsed.ok && Array.isArray(parsed.value)) {
    // Records that are not objects would vanish at the next write: keep the text first.
    if (!parsed.value.every(isPlainObject)) backUpUnreadable(text);
    const { list, reid } = readableRecords(parsed.value);
    // A given id is stored at once, so that every later read names the record the same way.
    if (reid) saveScenes(list);
    else lastSeen = { text, list };
    return list;
  }
  backUpUnreadable(text);
  return migrateLegacy();
}

/**
 * The scene list as stored now, for a write that changes only its own records;
 * null when the stored text cannot be read as a list (it is kept first) or storage fails.
 */
export function readStoredScenes(): SceneList | null {
  let text: string | null;
  try {
    text = store().getItem(storageKeys.scenes);
  } catch {
    return null;
  }
  if (text === null) return [];
  if (lastSeen && lastSeen.text === text) return lastSeen.list;
  const parsed = parse(text);
  if (!parsed.ok || !Array.isArray(parsed.value)) {
    backUpUnreadable(text);
    return null;
  }
  if (!parsed.value.every(isPlainObject)) backUpUnreadable(text);
  return readableRecords(parsed.value).list;
}

/**
 * Puts a whole list text in place of the stored one (a list that cannot be read is kept first);
 * answers whether it was written.
 */
export function restoreScenes(text: string): boolean {
  const current = read(storageKeys.scenes);
  if (current === text) return true;
  if (current !== null) {
    const parsed = parse(current);
    if (!parsed.ok || !Array.isArray(parsed.value)) backUpUnreadable(current);
  }
  try {
    store().setItem(storageKeys.scenes, text);
    lastSeen = null;
    return true;
  } catch {
    return false;
  }
}

/** The stored list's text as it stands, or null. */
export function storedScenesText(): string | null {
  return read(storageKeys.scenes);
}

/** One change to the scene list: a new list from the list it is given. */
export type SceneChange = (list: SceneList) => SceneList;

/**
 * Applies changes to the list as stored now (another page may have written it since)
 * and writes the result. `fallback` stands in when the stored list cannot be read.
 * Answers the new list, whether it was written, and the list the changes started from.
 */
export function writeSceneChanges(
  fallback: SceneList, changes: SceneChange[],
): { list: SceneList; ok: boolean; before: SceneList | null } {
  const before = readStoredScenes();
  const list = changes.reduce((l, change) => change(l), before ?? fallback);
  return { list, ok: saveScenes(list), before };
}

// Records are replaced, never changed, once they are in the list: the text of
// the scenes not on the canvas is made once instead of at every save.
const recordText = new WeakMap<SceneRecord, string>();
const sceneTexts = new WeakMap<SceneRecord, string>();

/**
 * Makes `record` hold the scene given as its JSON text: the record's own text (the same as
 * JSON.stringify of the record with the scene read from that text) is made from it now, and the
 * scene is read from it only when something asks for it.
 */
export function withSceneText(record: SceneRecord, sceneText: string): SceneRecord {
  const parts: string[] = [];
  for (const [key, value] of Object.entries(record)) {
    const text = key === 'scene' ? sceneText : JSON.stringify(value);
    if (text !== undefined) parts.push(`${JSON.stringify(key)}:${text}`);
  }
  let scene: SceneRecord['scene'] | undefined;
  Object.defineProperty(record, 'scene', {
    enumerable: true,
    configurable: true,
    get: () => (scene ??= JSON.parse(sceneText) as SceneRecord['scene']),
    set: (value: SceneRecord['scene']) => {
      scene = value;
      recordText.delete(record);
      sceneTexts.delete(record);
    },
  });
  // The scene's text is linked in, not copied: the list's write copies it.
  recordText.set(record, `{${linkedText(parts, ',')}}`);
  sceneTexts.set(record, sceneText);
  return record;
}

/** The record with some members replaced or added, its scene still the same text (not read from it). */
export function withMembers(record: SceneRecord, members: Partial<SceneRecord>): SceneRecord {
  const text = sceneTextOf(record);
  if (text === undefined) return { ...record, ...members };
  const copy: Record<string, unknown> = {};
  for (const key of Object.keys(record)) copy[key] = key === 'scene' ? null : record[key as keyof SceneRecord];
  Object.assign(copy, members);
  return withSceneText(copy as unknown as SceneRecord, text);
}

/** The scene of a record as the JSON text it was made from, when it was made so. */
export function sceneTextOf(record: SceneRecord): string | undefined {
  return sceneTexts.get(record);
}

/** The record's JSON text, the same as JSON.stringify(record). */
export function sceneRecordText(record: SceneRecord): string {
  let text = recordText.get(record);
  if (text === undefined) {
    text = JSON.stringify(record);
    recordText.set(record, text);
  }
  return text;
}

/** The list's JSON text, the same as JSON.stringify of the whole list. */
export function sceneListText(list: SceneList): string {
  return `[${list.map(sceneRecordText).join(',')}]`;
}

export function saveScenes(list: SceneList): boolean {
  if (unreadableNotKept) return false;
  try {
    const text = sceneListText(list);
    store().setItem(storageKeys.scenes, text);
    lastSeen = { text, list };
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
  prefs.toolPrefs = readToolPrefs(prefs.toolPrefs);
  if (!Array.isArray(prefs.recentColors)) prefs.recentColors = [];
  else prefs.recentColors = prefs.recentColors.filter(isColorText).slice(0, 5);
  return prefs;
}

/** The least and greatest stroke width and font size the style editor offers. */
const widthRange = [Math.min(...strokeWidthChoices), Math.max(...strokeWidthChoices)] as const;
const fontSizes = fontSizeChoices.map((c) => c.px);
const fontSizeRange = [Math.min(...fontSizes), Math.max(...fontSizes)] as const;

const clampTo = (v: unknown, [lo, hi]: readonly [number, number]) =>
  typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.min(hi, Math.max(lo, v)) : v;

/**
 * Tool styles as stored, each a record; a stroke colour in a form the editor never writes is
 * left out, and a width or font size is held within the choices the style editor offers.
 */
function readToolPrefs(value: unknown): Preferences['toolPrefs'] {
  if (!isPlainObject(value)) return {};
  const out: Record<string, unknown> = {};
  for (const [tool, style] of Object.entries(value)) {
    if (!isPlainObject(style)) continue;
    const copy = { ...style };
    if ('stroke' in copy && !isColorText(copy.stroke)) delete copy.stroke;
    if ('strokeWidth' in copy) copy.strokeWidth = clampTo(copy.strokeWidth, widthRange);
    if ('fontSize' in copy) copy.fontSize = clampTo(copy.fontSize, fontSizeRange);
    out[tool] = copy;
  }
  return out as Preferences['toolPrefs'];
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
