// The shell's client interface: command invocation, event subscription, and
// the dialog and file services. Loaded on the first bridge call that needs it.
import { SHELL_GLOBAL } from './shellNames';

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** What the shell installs in the page before any page script runs. */
interface ShellBridgeGlobal {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  transformCallback(callback: (record: unknown) => void): number;
  unregisterCallback(key: number): void;
}


function shell(): ShellBridgeGlobal {
  const found = (globalThis as Record<string, unknown>)[SHELL_GLOBAL] as ShellBridgeGlobal | undefined;
  if (!found || typeof found.invoke !== 'function') throw new Error('not running in the desktop shell');
  return found;
}

export function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return shell().invoke(cmd, args);
}

/** Subscribes to an app-wide event; answers the unsubscribe function. */
export async function listen<T>(event: string, handler: (e: ShellEvent<T>) => void): Promise<() => void> {
  const s = shell();
  // The handler is in place before the shell hears of it, so an event it had
  // kept for the first listener is never missed.
  const key = s.transformCallback((record) => handler(record as ShellEvent<T>));
  let eventId: unknown;
  try {
    eventId = await s.invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler: key });
  } catch (error) {
    s.unregisterCallback(key);
    throw error;
  }
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    s.unregisterCallback(key);
    s.invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
  };
}

const pathOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

export async function saveDialog(options: { defaultPath?: string; filters?: FileFilter[] }): Promise<string | null> {
  return pathOrNull(await invoke('plugin:dialog|save', { options }));
}

export async function openDialog(options: {
  multiple?: boolean;
  directory?: boolean;
  filters?: FileFilter[];
}): Promise<string | null> {
  return pathOrNull(await invoke('plugin:dialog|open', { options }));
}

export async function writeTextFile(path: string, text: string): Promise<void> {
  await invoke('plugin:fs|write_text_file', { path, data: text });
}

function decodeBase64(value: unknown): Uint8Array {
  if (typeof value !== 'string') throw new Error('the shell answered no file content');
  const binary = atob(value);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function readFile(path: string): Promise<Uint8Array> {
  return decodeBase64(await invoke('plugin:fs|read_file', { path }));
}

/** The file's bytes as UTF-8: a leading byte-order mark is dropped, malformed bytes become U+FFFD. */
export async function readTextFile(path: string): Promise<string> {
  return new TextDecoder('utf-8').decode(decodeBase64(await invoke('plugin:fs|read_text_file', { path })));
}
