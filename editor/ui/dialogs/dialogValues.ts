// Value rules of the dialogs, kept apart from the components so they can be
// checked with plain tables.

export const sidesPresets = [3, 5, 6, 8, 12] as const;
export const minSides = 3;
export const maxSides = 24;

/** Round to a whole count; 0 or no number gives 3; then limit to 3..24. */
export function clampSides(value: number | string): number {
  const n = Math.round(typeof value === 'string' ? (value.trim() === '' ? 0 : Number(value)) : value);
  if (n === 0 || Number.isNaN(n)) return minSides;
  return Math.min(maxSides, Math.max(minSides, n));
}

/** A real size typed into the scale dialog: a finite decimal number above 0, else null. */
export function parseScaleValue(text: string): number | null {
  if (text.trim() === '') return null;
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? n : null;
}
