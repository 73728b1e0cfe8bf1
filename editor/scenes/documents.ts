// Document files (".quarnplotch"): one scene record as JSON text, saved, opened and imported.
import { streamSafe } from '../shared/streamSafe';
import { isRefusal, type Refusal } from './desktopBridge';
import { newSceneId } from './ids';
import type { SceneController, SceneEngine } from './sceneController';
import { DOCUMENT_NAME } from './shellNames';
import { sceneRecordText } from './store';
import type { SceneRecord } from './types';
import {
  isBackgroundKey, isGridMode, isGridSize, isPlainObject, isPngDataUrl, isScaleReference,
  migrateBackground,
} from './validate';

export const DOCUMENT_ACCEPT = '.quarnplotch,application/json';
export const TEXT_NOT_A_DOCUMENT = 'Could not import — not a valid Quarn Plotch file';
export const TEXT_SAVED = 'Saved .quarnplotch';
export const TEXT_SAVE_CANCELLED = 'Save cancelled';
export const TEXT_WRITE_FAILED = 'Could not save the file';
/** A save that failed for a reason the shell named: "Could not save — the disk is full". */
export const textSaveFailed = (reason: string) => `Could not save — ${reason}`;
/** A document the shell would not read, and why: "Could not open — the document is larger than 256 MiB". */
export const textOpenRefused = (reason: string) => `Could not open — ${reason}`;

/** The desktop bridge as the document flows use it. */
export interface DocumentBridge {
  isDesktop(): boolean;
  /**
   * true when written; false when cancelled; { failed: reason or null } (or an Error) when the
   * dialog or the write failed.
   */
  saveDocumentFile(text: string, defaultName?: string): Promise<unknown>;
  openDocumentFile(): Promise<string | Refusal | null>;
  takeLaunchFile(): Promise<string | Refusal | null>;
  listenOpenFile(cb: (text: string | Refusal) => void): Promise<() => void> | (() => void);
}

/** The file's object when the text is a document: a JSON object with a `scene` member. */
export function parseDocument(text: string): Record<string, unknown> | null {
  // One leading byte-order mark is dropped, wherever the text came from.
  const body = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  let value: unknown;
  try {
    value = JSON.parse(body);
  } catch {
    return null;
  }
  if (!isPlainObject(value) || !('scene' in value)) return null;
  const scene = value.scene;
  if (scene !== null && !isPlainObject(scene)) return null;
  return value;
}

function nameFromFile(fileName: string | undefined): string | null {
  if (!fileName) return null;
  const base = fileName.replace(/\.(quarnplotch|json)$/i, '');
  return base === '' ? null : base;
}

/** The new scene an import makes of a document's object; members the engine would choke on are dropped. */
export function recordFromDocument(
  doc: Record<string, unknown>, fileName: string | undefined, now: number, id = newSceneId(),
): SceneRecord {
  const record: Record<string, unknown> = { ...doc, id };
  const name = doc.name;
  record.name = streamSafe(typeof name === 'string' && name !== '' && name !== 'Plotch' && name !== 'Untitled'
    ? name
    : nameFromFile(fileName) ?? 'Opened plotch');
  const created = doc.created;
  record.created = typeof created === 'number' && Number.isFinite(created) ? created : now;
  record.modified = now;
  if ('background' in record) record.background = migrateBackground(record.background);
  // A bad member falls back as if it were missing: the value in force stays.
  if ('gridMode' in record && !isGridMode(record.gridMode)) delete record.gridMode;
  if ('gridSize' in record && !isGridSize(record.gridSize)) delete record.gridSize;
  if ('background' in record && !isBackgroundKey(record.background)) delete record.background;
  if ('scale' in record && record.scale !== null && !isScaleReference(record.scale)) record.scale = null;
  if ('thumb' in record && !isPngDataUrl(record.thumb)) delete record.thumb;
  return record as SceneRecord;
}

export interface DocumentDeps<E extends SceneEngine> {
  scenes: SceneController<E>;
  engine: () => E | null;
  bridge: DocumentBridge;
  showToast: (msg: string) => void;
  /** Opens the browser's hidden file input. */
  pickFile: () => void;
  now?: () => number;
}

export async function importDocument<E extends SceneEngine>(
  deps: DocumentDeps<E>, text: string, fileName?: string,
): Promise<void> {
  const doc = parseDocument(text);
  if (!doc) {
    deps.showToast(TEXT_NOT_A_DOCUMENT);
    return;
  }
  let ok = false;
  try {
    ok = await deps.scenes.importRecord(recordFromDocument(doc, fileName, (deps.now ?? Date.now)()));
  } catch {
    ok = false;
  }
  // An import that storage could not take has been told already (and stays open, unsaved).
  if (!ok) deps.showToast(TEXT_NOT_A_DOCUMENT);
  else if (!deps.scenes.hasUnwrittenChanges()) deps.showToast('Imported plotch');
}

export async function importPickedFile<E extends SceneEngine>(deps: DocumentDeps<E>, file: File): Promise<void> {
  let text: string;
  try {
    text = await file.text();
  } catch {
    return;
  }
  await importDocument(deps, text, file.name);
}

export async function openDocument<E extends SceneEngine>(deps: DocumentDeps<E>): Promise<void> {
  if (!deps.bridge.isDesktop()) {
    deps.pickFile();
    return;
  }
  const text = await deps.bridge.openDocumentFile();
  if (isRefusal(text)) deps.showToast(textOpenRefused(text.refused));
  else if (text !== null) await importDocument(deps, text);
}

/** The reason a desktop save failed, when the shell named one. */
function saveFailureReason(outcome: unknown): string | null {
  if (typeof outcome !== 'object' || outcome === null || !('failed' in outcome)) return null;
  const reason = (outcome as { failed: unknown }).failed;
  return typeof reason === 'string' && reason !== '' ? reason : null;
}

/** Starts a download of the text; throws when the page cannot start one. */
export function downloadText(text: string, fileName: string, type = 'application/json'): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

export async function saveDocument<E extends SceneEngine>(
  deps: DocumentDeps<E>, download: (text: string, name: string) => void = downloadText,
): Promise<void> {
  if (!deps.engine()) return;
  const text = sceneRecordText(deps.scenes.currentRecord());
  if (deps.bridge.isDesktop()) {
    let outcome: unknown;
    try {
      outcome = await deps.bridge.saveDocumentFile(text, DOCUMENT_NAME);
    } catch {
      outcome = 'failed';
    }
    const reason = saveFailureReason(outcome);
    if (outcome === true) deps.showToast(TEXT_SAVED);
    else if (outcome === false || outcome === null || outcome === 'cancelled') deps.showToast(TEXT_SAVE_CANCELLED);
    else deps.showToast(reason === null ? TEXT_WRITE_FAILED : textSaveFailed(reason));
    return;
  }
  try {
    download(text, DOCUMENT_NAME);
  } catch {
    deps.showToast(TEXT_WRITE_FAILED);
    return;
  }
  deps.showToast(TEXT_SAVED);
}

/**
 * Desktop only: imports the document the program was started with once start-up has
 * finished, then follows documents of later launches. Answers the clean-up.
 */
export function openLaunchDocuments<E extends SceneEngine>(
  deps: DocumentDeps<E>, startupDone: Promise<unknown>,
): () => void {
  if (!deps.bridge.isDesktop()) return () => {};
  let ended = false;
  let unlisten: (() => void) | null = null;
  void (async () => {
    await startupDone;
    if (ended) return;
    let text: string | Refusal | null = null;
    try {
      text = await deps.bridge.takeLaunchFile();
    } catch {
      text = null;
    }
    if (ended) return;
    if (isRefusal(text)) deps.showToast(textOpenRefused(text.refused));
    else if (typeof text === 'string' && text !== '') await importDocument(deps, text);
    if (ended) return;
    const off = await deps.bridge.listenOpenFile((t) => {
      if (ended) return;
      if (isRefusal(t)) deps.showToast(textOpenRefused(t.refused));
      else void importDocument(deps, t);
    });
    if (ended) off();
    else unlisten = off;
  })();
  return () => {
    ended = true;
    unlisten?.();
  };
}
