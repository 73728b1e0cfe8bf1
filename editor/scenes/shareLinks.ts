// Share links: the scene data, gzipped and Base64-encoded, in the address after "#plotch=".
import type { SceneData } from '../engine/core/types';
import type { SharedSceneLink } from './sceneController';
import { joinBytes } from '../shared/joinBytes';
import { loadCodec } from '../export/codec';

export interface SharePayload { v: number; scene: SceneData | null; readonly: boolean; }
export type SharedScene = SharedSceneLink;

const PIECE = 32_768;
export const LARGE_SHARE_ELEMENTS = 100;
/** Chromium opens no address longer than this. */
export const MAX_LINK_LENGTH = 2 * 1024 * 1024;
export const TEXT_LINK_TOO_LARGE = 'This scene is too large for a link — export a .quarnplotch document instead.';

export function bytesToBase64(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i < bytes.length; i += PIECE) {
    text += String.fromCharCode(...bytes.subarray(i, i + PIECE));
  }
  return btoa(text);
}

/** Throws for text that is not Base64. */
export function base64ToBytes(b64: string): Uint8Array {
  const text = atob(b64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}


/** A link of a few megabytes could otherwise unpack into gigabytes and take the page down. */
export const MAX_SHARED_BYTES = 64 * 1024 * 1024;

/**
 * Compressed bytes handed to the codec at a time. Deflate expands at most about 1,032
 * times, so one step never makes more than about 1 MB before the count is checked.
 */
const INFLATE_STEP = 1024;

class TooLarge extends Error {}

/** Space, tab, line feed, carriage return, "{" and "n" (of null): what a payload's text may begin with. */
const payloadStarts = new Set([0x20, 0x09, 0x0a, 0x0d, 0x7b, 0x6e]);

/**
 * Unpacks a gzip member step by step, stopping as soon as the output passes `limit` bytes,
 * or at once when it does not begin like the JSON text of a payload.
 */
export async function gunzipBounded(bytes: Uint8Array, limit = MAX_SHARED_BYTES): Promise<Uint8Array> {
  const { Gunzip } = await loadCodec();
  const parts: Uint8Array[] = [];
  let total = 0;
  const stream = new Gunzip((chunk) => {
    if (total === 0 && chunk.length && !payloadStarts.has(chunk[0])) throw new TooLarge('not a shared scene');
    total += chunk.length;
    if (total > limit) throw new TooLarge('shared scene too large');
    parts.push(chunk);
  });
  for (let at = 0; at < bytes.length; at += INFLATE_STEP) {
    const end = Math.min(bytes.length, at + INFLATE_STEP);
    stream.push(bytes.subarray(at, end), end === bytes.length);
  }
  if (bytes.length === 0) stream.push(bytes, true);
  return joinBytes(parts, total);
}

export async function encodeSharePayload(scene: SceneData | null, readonly = false): Promise<string> {
  const payload: SharePayload = { v: 1, scene, readonly };
  const { gzipSync, strToU8 } = await loadCodec();
  return encodeURIComponent(bytesToBase64(gzipSync(strToU8(JSON.stringify(payload)), { level: 6 })));
}

export async function buildShareLink(
  scene: SceneData | null, readonly = false, loc: Pick<Location, 'origin' | 'pathname'> = location,
): Promise<string> {
  return `${loc.origin}${loc.pathname}#plotch=${await encodeSharePayload(scene, readonly)}`;
}

const truthy = (v: unknown): boolean => v !== undefined && v !== false && v !== null && v !== 0 && v !== '';

/**
 * Most elements, group members included, a link may make. The work of reading a link grows with
 * what it holds, not with its length (a link of a few hundred kilobytes can unpack to hundreds of
 * thousands of elements): past this many it is refused before anything is made of it.
 */
export const MAX_SHARED_ELEMENTS = 20_000;
export const TEXT_LINK_TOO_MANY = `This link holds more than ${MAX_SHARED_ELEMENTS.toLocaleString('en')} elements — too many to open.`;

/** Element records in `list` and the groups within it, counted until they pass `max`. */
export function countElements(list: unknown, max: number, counted = 0): number {
  if (!Array.isArray(list)) return counted;
  for (const record of list) {
    if (++counted > max) return counted;
    const members = typeof record === 'object' && record !== null ? (record as { objects?: unknown }).objects : undefined;
    if (Array.isArray(members)) counted = countElements(members, max, counted);
    if (counted > max) return counted;
  }
  return counted;
}

/** A link read: its scene, the refusal of one that holds too many elements, or null when it cannot be decoded. */
export type LinkReading = SharedScene | { refused: string } | null;

/** Reads the encoded text of a link on the thread it is called on. */
export async function readLinkText(encoded: string, limit = MAX_SHARED_BYTES, maxElements = MAX_SHARED_ELEMENTS): Promise<LinkReading> {
  try {
    const bytes = await gunzipBounded(base64ToBytes(decodeURIComponent(encoded)), limit);
    const { strFromU8 } = await loadCodec();
    const value: unknown = JSON.parse(strFromU8(bytes));
    let shared: SharedScene;
    if (typeof value === 'object' && value !== null && 'scene' in value && 'v' in value) {
      const p = value as { scene: SceneData | null; readonly?: unknown };
      shared = { scene: p.scene, readonly: truthy(p.readonly) };
    } else {
      shared = { scene: value as SceneData | null, readonly: false };
    }
    const objects = typeof shared.scene === 'object' && shared.scene !== null ? (shared.scene as { objects?: unknown }).objects : undefined;
    if (countElements(objects, maxElements) > maxElements) return { refused: TEXT_LINK_TOO_MANY };
    return shared;
  } catch {
    return null;
  }
}

/**
 * Reads the encoded text of a link in a worker: unpacking and parsing tens of megabytes would
 * hold the page for seconds, and only a link within the bounds comes back to it. Where no worker
 * can be made, it is read here.
 */
function readOffThread(encoded: string, limit: number, maxElements: number): Promise<LinkReading> {
  if (typeof Worker === 'undefined') return readLinkText(encoded, limit, maxElements);
  let worker: Worker;
  try {
    worker = new Worker(new URL('./shareLinkRead.worker.ts', import.meta.url), { type: 'module' });
  } catch {
    return readLinkText(encoded, limit, maxElements);
  }
  return new Promise((resolve) => {
    const done = (reading: LinkReading) => {
      worker.terminate();
      resolve(reading);
    };
    worker.onmessage = (e: MessageEvent<LinkReading>) => done(e.data);
    // A worker that cannot load or runs out of memory reads as a link that cannot be decoded.
    worker.onerror = () => done(null);
    worker.onmessageerror = () => done(null);
    worker.postMessage({ encoded, limit, maxElements } satisfies LinkRequest);
  });
}

export interface LinkRequest { encoded: string; limit: number; maxElements: number; }

/** Reads a link fragment: its scene, the refusal of one that holds too many elements, or null when there is none or it cannot be decoded. */
export async function decodeShareFragment(hash: string, limit = MAX_SHARED_BYTES, maxElements = MAX_SHARED_ELEMENTS): Promise<LinkReading> {
  const m = /#plotch=([^&]+)/.exec(hash);
  if (!m) return null;
  return readOffThread(m[1], limit, maxElements);
}

export function readShareLink(): Promise<LinkReading> {
  return decodeShareFragment(location.hash);
}

/** Drops fragment and query without a new history entry. */
export function clearShareAddress(): void {
  history.replaceState(history.state, '', location.pathname);
}

export interface ShareSource {
  count(): number;
  toSceneJSON(): SceneData;
}

export async function copyShareLink(
  engine: ShareSource | null, readonly: boolean, showToast: (msg: string) => void,
  writeText: (text: string) => Promise<void> = (t) => navigator.clipboard.writeText(t),
): Promise<void> {
  if (!engine) return;
  if (engine.count() > LARGE_SHARE_ELEMENTS) showToast('Large plotch — the share link may be very long.');
  let link: string;
  try {
    link = await buildShareLink(engine.toSceneJSON(), readonly);
  } catch {
    return;
  }
  if (link.length > MAX_LINK_LENGTH) {
    showToast(TEXT_LINK_TOO_LARGE);
    return;
  }
  try {
    await writeText(link);
    showToast(readonly ? 'Read-only link copied.' : 'Editable link copied.');
  } catch {
    showToast('Could not copy the link.');
  }
}
