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

/**
 * Makes repeated entry names distinct by a counter before the extension
 * ("A.png", "A-2.png", ...), so every frame keeps its own entry.
 */
export function distinctNames(names: readonly string[]): string[] {
  const taken = new Set<string>();
  return names.map((name) => {
    let candidate = name;
    const dot = name.lastIndexOf('.');
    const stem = dot > 0 ? name.slice(0, dot) : name;
    const ext = dot > 0 ? name.slice(dot) : '';
    for (let n = 2; taken.has(candidate); n++) candidate = `${stem}-${n}${ext}`;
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
