// Tables and pure rules of the style editor; no canvas library and no engine here.
import type { AlignKind, ArrowCap, FontKey, LineStyle, SloppinessLevel } from '../../engine/core/types';

export const lineStyleChoices: ReadonlyArray<{ id: LineStyle; dash: string | null }> = [
  { id: 'solid', dash: null },
  { id: 'dashed', dash: '5,4' },
  { id: 'dotdash', dash: '6,3,1.5,3' },
  { id: 'dotted', dash: '1.5,3' },
];

export const fontChoices: ReadonlyArray<{ id: FontKey; label: string }> = [
  { id: 'hand', label: 'Hand' },
  { id: 'code', label: 'Code' },
  { id: 'aptos', label: 'Aptos' },
];

export const fillKinds: readonly string[] = ['rect', 'circle', 'triangle', 'diamond', 'polygon'];
export const cornerKinds: readonly string[] = ['rect', 'triangle', 'diamond'];

export const sloppinessChoices: ReadonlyArray<{ level: SloppinessLevel; label: string; path: string }> = [
  { level: 0, label: 'Clean', path: 'M2 7 H22' },
  { level: 1, label: 'Plotchy', path: 'M2 7 Q7 3 12 7 T22 7' },
  { level: 2, label: 'Rough', path: 'M2 7 Q5 2 8 7 T14 7 T20 7 T22 7' },
];

export interface CapGlyph {
  line: string;
  filledPath?: string;
  dot?: { cx: number; cy: number; r: number };
}

export const arrowCapChoices: ReadonlyArray<{ id: ArrowCap; label: string; glyph: CapGlyph }> = [
  { id: 'none', label: 'None', glyph: { line: 'M3 8 H25' } },
  { id: 'open', label: 'Open', glyph: { line: 'M3 8 H24 M24 8 L19 4 M24 8 L19 12' } },
  { id: 'closed', label: 'Closed', glyph: { line: 'M3 8 H18', filledPath: 'M25 8 L17 4 L17 12 Z' } },
  { id: 'dot', label: 'Dot', glyph: { line: 'M3 8 H19', dot: { cx: 22, cy: 8, r: 3 } } },
];

export const alignChoices: ReadonlyArray<{ kind: AlignKind; path: string }> = [
  { kind: 'left', path: 'M3 2v12M3 5h8M3 9h5' },
  { kind: 'centerH', path: 'M8 2v12M4 5h8M5 9h6' },
  { kind: 'right', path: 'M13 2v12M5 5h8M8 9h5' },
  { kind: 'top', path: 'M2 3h12M5 3v8M9 3v5' },
  { kind: 'centerV', path: 'M2 8h12M5 4v8M9 5v6' },
  { kind: 'bottom', path: 'M2 13h12M5 5v8M9 8v5' },
];

/** A colour text as "#rrggbb" in lower case, or null. */
export function parseHexColor(text: string): string | null {
  let s = text.trim();
  if (s.startsWith('#')) s = s.slice(1);
  s = s.toLowerCase();
  if (/^[0-9a-f]{3}$/.test(s)) s = s.replace(/./g, (c) => c + c);
  return /^[0-9a-f]{6}$/.test(s) ? '#' + s : null;
}

/** The kinds of a list of elements, in the order first met. */
export function kindsOf(elements: ReadonlyArray<{ qpKind?: string; type: string }>): string[] {
  const kinds: string[] = [];
  for (const el of elements) {
    const kind = el.qpKind || el.type;
    if (!kinds.includes(kind)) kinds.push(kind);
  }
  return kinds;
}

function asJson(value: unknown): string {
  return JSON.stringify(value === undefined ? null : value) ?? 'null';
}

/** Whether a value differs across two or more elements (compared as JSON, missing = null). */
export function variesAcross<T>(elements: readonly T[], read: (el: T) => unknown): boolean {
  if (elements.length < 2) return false;
  const first = asJson(read(elements[0]));
  return elements.some((el) => asJson(read(el)) !== first);
}

/** An element's fill for the "varies" badge: every pattern counts as the same value. */
export function fillValue(fill: unknown): unknown {
  return fill !== null && typeof fill === 'object' ? 'pattern' : fill;
}

/** The opacity field: a number clamped to 0..100, text that is no number counting as 0. */
export function opacityPercent(text: string): number {
  const n = Number(text);
  if (text.trim() === '' || Number.isNaN(n)) return 0;
  return Math.min(100, Math.max(0, n));
}

/** A typed picture size: a number of at least 1, else null (ignored). */
export function imageSizeValue(text: string): number | null {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) && n >= 1 ? n : null;
}
