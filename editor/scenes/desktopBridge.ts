// The desktop bridge: the editor's only way to the desktop shell. Every
// operation answers a neutral result outside the shell and on any failure, so
// callers never see an error.
import type * as ShellClientModule from './shellClient';
import { DOCUMENT_NAME, SHELL_GLOBAL } from './shellNames';

type ShellClient = typeof ShellClientModule;

const OPEN_FILE_EVENT = 'open-plotch-file';

export const DOCUMENT_FILTER = { name: 'Quarn Plotch', extensions: ['quarnplotch'] };
export const IMAGE_FILTER = { name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg'] };

/** A document the shell would not hand over, and why: "the document is larger than 256 MiB". */
export interface Refusal {
  refused: string;
}

/**
 * What `saveDocumentFile` answers: written, cancelled, or the dialog or the write failed, with
 * the shell's reason when it gave one ("the folder is read-only").
 */
export type SaveOutcome = true | false | { failed: string | null };

export function isRefusal(value: unknown): value is Refusal {
  return typeof value === 'object' && value !== null && typeof (value as Refusal).refused === 'string';
}

/** The reason the shell gives in an error such as "cannot write Plan.quarnplotch: the disk is full". */
export function failureReason(error: unknown): string | null {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  if (!message.startsWith('cannot ')) return null;
  const at = message.lastIndexOf(': ');
  return at < 0 ? null : message.slice(at + 2) || null;
}

const refusalOf = (error: unknown): Refusal | null => {
  const reason = failureReason(error);
  return reason === null ? null : { refused: reason };
};

const noop = () => {};

let client: Promise<ShellClient> | null = null;

function loadClient(): Promise<ShellClient> {
  client ??= import('./shellClient').catch((error: unknown) => {
    client = null; // a later call may try again
    throw error;
  });
  return client;
}

export function isDesktop(): boolean {
  return typeof globalThis !== 'undefined' && (globalThis as Record<string, unknown>)[SHELL_GLOBAL] != null;
}

/** The launch document's text; a refusal when the shell said why it would not read it. */
export async function takeLaunchFile(): Promise<string | Refusal | null> {
  if (!isDesktop()) return null;
  try {
    const text = await (await loadClient()).invoke('take_launch_file');
    return typeof text === 'string' ? text : null;
  } catch (error) {
    return refusalOf(error);
  }
}

export async function listenOpenFile(callback: (text: string | Refusal) => void): Promise<() => void> {
  if (!isDesktop()) return noop;
  try {
    return await (await loadClient()).listen<unknown>(OPEN_FILE_EVENT, (event) => {
      const payload = event?.payload;
      if (typeof payload === 'string') callback(payload);
      else if (isRefusal(payload)) callback({ refused: payload.refused });
    });
  } catch {
    return noop;
  }
}

export async function saveDocumentFile(text: string, defaultName = DOCUMENT_NAME): Promise<SaveOutcome> {
  if (!isDesktop()) return false;
  let shell: ShellClient;
  let path: string | null;
  try {
    shell = await loadClient();
    path = await shell.saveDialog({ defaultPath: defaultName, filters: [DOCUMENT_FILTER] });
  } catch {
    return { failed: null };
  }
  if (path === null) return false;
  try {
    await shell.writeTextFile(path, text);
    return true;
  } catch (error) {
    return { failed: failureReason(error) };
  }
}

/** Media type of a picked picture, from its file name's extension. */
export function imageMediaType(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  const dot = name.lastIndexOf('.');
  const ext = (dot < 0 ? '' : name.slice(dot + 1)).toLowerCase() || 'png';
  if (ext === 'svg') return 'image/svg+xml';
  if (ext === 'jpg') return 'image/jpeg';
  return `image/${ext}`;
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

export async function pickImageFile(): Promise<string | null> {
  if (!isDesktop()) return null;
  try {
    const shell = await loadClient();
    const path = await shell.openDialog({ multiple: false, directory: false, filters: [IMAGE_FILTER] });
    if (path === null) return null;
    const bytes = await shell.readFile(path);
    return `data:${imageMediaType(path)};base64,${bytesToBase64(bytes)}`;
  } catch {
    return null;
  }
}

/** The chosen document's text; a refusal when it could not be read and the shell said why. */
export async function openDocumentFile(): Promise<string | Refusal | null> {
  if (!isDesktop()) return null;
  let shell: ShellClient;
  let path: string | null;
  try {
    shell = await loadClient();
    path = await shell.openDialog({ multiple: false, directory: false, filters: [DOCUMENT_FILTER] });
  } catch {
    return null;
  }
  if (path === null) return null;
  try {
    return await shell.readTextFile(path);
  } catch (error) {
    return refusalOf(error);
  }
}

/** What the shell found of the stored scenes at start: the list to start from, and what to tell the user. */
export interface StoredScenes {
  scenes: string | null;
  notice: string | null;
}

const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** Asked once at start; null outside the shell or when the shell cannot say. */
export async function takeStoredScenes(): Promise<StoredScenes | null> {
  if (!isDesktop()) return null;
  try {
    const found = (await (await loadClient()).invoke('take_stored_scenes')) as Partial<StoredScenes> | null;
    if (typeof found !== 'object' || found === null) return null;
    return { scenes: textOrNull(found.scenes), notice: textOrNull(found.notice) };
  } catch {
    return null;
  }
}

/** Writes the scene list's text to the shell's own copy on the disk: true, or why it failed. */
export async function keepScenes(text: string): Promise<true | { failed: string | null }> {
  if (!isDesktop()) return { failed: null };
  try {
    await (await loadClient()).invoke('keep_scenes', { text });
    return true;
  } catch (error) {
    return { failed: failureReason(error) };
  }
}
