// Upper bounds of the numbers a scene record may hold. Each lies far past anything the editor
// itself can write: a gesture spans at most a screen at the least zoom (some 150,000 units on
// the widest screens), moves and scales add more of the same by hand, the style widths go up to
// 10 and the font sizes to 43. Past a bound a record is refused: sizes without bound let one
// element build outlines of hundreds of megabytes or hold the page for seconds on every paint,
// and the browser's tab gives up drawing outlines of a billion units.

/** Largest size, in scene units, a record may reach with its scale applied. */
export const SCENE_LIMIT = 1e7;
/** Largest stroke width, in the element's own units. */
export const STROKE_WIDTH_LIMIT = 1000;
/** Largest font size, in scene units. */
export const FONT_SIZE_LIMIT = 1000;

/** A record whose number lies past its bound: the scene data holding it is refused whole. */
export class OutOfBoundsError extends Error {
  constructor(readonly key: string, readonly value: number) {
    super(`The value ${value} of "${key}" is out of bounds`);
    this.name = 'OutOfBoundsError';
  }
}

/** Throws unless |value| ≤ limit; anything that is no number is left to the caller's own check. */
export function withinBound(key: string, value: unknown, limit: number): void {
  if (typeof value === 'number' && !(Math.abs(value) <= limit)) throw new OutOfBoundsError(key, value);
}

/**
 * How far a record's own units reach in the scene: the scale of the record and of every group
 * around it, at least 1 (a shrunk element's numbers are bounded as they stand).
 */
export function reachOf(record: Record<string, unknown>, outer: number): number {
  let s = 1;
  for (const k of ['scaleX', 'scaleY']) {
    const v = record[k];
    if (typeof v === 'number' && Number.isFinite(v)) s = Math.max(s, Math.abs(v));
  }
  return outer * s;
}
