// Grid placement on the screen.

/** No grid below this on-screen step (pixels). */
export const GRID_MIN_STEP = 4;

/** First grid line at or right of 0: the screen image of a multiple of the grid size. */
export function gridStart(pan: number, step: number): number {
  return ((pan % step) + step) % step;
}

/** Screen positions of the grid lines along one axis, or [] when the step is too small to draw. */
export function gridPositions(pan: number, step: number, extent: number): number[] {
  if (!(step >= GRID_MIN_STEP)) return [];
  const out: number[] = [];
  for (let x = gridStart(pan, step); x < extent; x += step) out.push(x);
  return out;
}
