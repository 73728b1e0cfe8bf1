// Slide order, archive entry names and slide placement of the frame exports.

/** The layout every presentation slide uses, in inches. */
export const SLIDE_W = 13.333;
export const SLIDE_H = 7.5;
/** The layout's own aspect (not 16 / 9): wider frames touch the side edges. */
export const SLIDE_ASPECT = SLIDE_W / SLIDE_H;

export function frameDisplayName(raw: unknown): string {
  return typeof raw === 'string' && raw !== '' ? raw : 'Frame';
}

export function frameOrderIndex(raw: unknown): number {
  return typeof raw === 'number' && Number.isFinite(raw) ? raw : 0;
}

/** Ascending index; equal indices keep their given (stacking) order. */
export function sortByIndex<T extends { index: number }>(items: readonly T[]): T[] {
  return items
    .map((item, pos) => ({ item, pos }))
    .sort((a, b) => a.item.index - b.item.index || a.pos - b.pos)
    .map((e) => e.item);
}

/** Every run of characters outside letters, digits, "_", ".", "-" and space becomes one "_". */
export function safeEntryName(text: string): string {
  return text.replace(/[^A-Za-z0-9_.\- ]+/g, '_');
}

export function archiveEntryName(baseName: string, frameName: string): string {
  return safeEntryName(`${baseName}-${frameName}.png`);
}

/** Longest archive entry name, in UTF-8 bytes: what a file name may hold on common file systems. */
export const MAX_ENTRY_BYTES = 255;

const utf8Bytes = (codePoint: number) => (codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4);

/** The longest start of `text` that takes at most `bytes` bytes in UTF-8, never a character cut in two. */
export function fitBytes(text: string, bytes: number): string {
  let used = 0;
  let end = 0;
  for (const ch of text) {
    used += utf8Bytes(ch.codePointAt(0)!);
    if (used > bytes) break;
    end += ch.length;
  }
  return text.slice(0, end);
}

function utf8Length(text: string): number {
  let n = 0;
  for (const ch of text) n += utf8Bytes(ch.codePointAt(0)!);
  return n;
}

/**
 * Makes repeated entry names distinct by a counter before the extension ("A.png", "A-2.png",
 * ...), so every frame keeps its own entry, and keeps each within `maxBytes` by shortening the
 * part before its counter and extension.
 */
export function distinctNames(names: readonly string[], maxBytes = MAX_ENTRY_BYTES): string[] {
  const taken = new Set<string>();
  return names.map((name) => {
    const dot = name.lastIndexOf('.');
    const stem = dot > 0 ? name.slice(0, dot) : name;
    const ext = dot > 0 ? name.slice(dot) : '';
    const numbered = (n: number) => {
      const end = (n > 1 ? `-${n}` : '') + ext;
      return fitBytes(stem, maxBytes - utf8Length(end)) + end;
    };
    let candidate = numbered(1);
    for (let n = 2; taken.has(candidate); n++) candidate = numbered(n);
    taken.add(candidate);
    return candidate;
  });
}

export interface SlidePlacement {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The frame picture centred on the slide, as large as fits. */
export function slideFit(frameWidth: number, frameHeight: number): SlidePlacement {
  const c = frameWidth / Math.max(1, frameHeight);
  let w: number;
  let h: number;
  if (c >= SLIDE_ASPECT) {
    w = SLIDE_W;
    h = SLIDE_W / c;
  } else {
    h = SLIDE_H;
    w = SLIDE_H * c;
  }
  return { x: (SLIDE_W - w) / 2, y: (SLIDE_H - h) / 2, w, h };
}

/** Slide background colour: six hex digits without "#", or null for none. */
export function slideBackground(color: string | null | undefined): string | null {
  if (!color) return null;
  const hex = color.replace(/^#/, '');
  if (/^[0-9a-fA-F]{6}$/.test(hex)) return hex;
  if (/^[0-9a-fA-F]{3}$/.test(hex)) return hex.split('').map((d) => d + d).join('');
  return null;
}
