// Scene rectangles that the exports render. Pure: no canvas library here.

/** A rectangle in scene units. */
export interface ExportRegion {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Padding around the drawing in whole-drawing exports and thumbnails. */
export const CONTENT_PAD = 24;
/** Padding around the selection in selection exports. */
export const SELECTION_PAD = 12;

/** Smallest box holding every box; null for none. */
export function unionBoxes(boxes: readonly ExportRegion[]): ExportRegion | null {
  if (boxes.length === 0) return null;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const b of boxes) {
    minX = Math.min(minX, b.left);
    minY = Math.min(minY, b.top);
    maxX = Math.max(maxX, b.left + b.width);
    maxY = Math.max(maxY, b.top + b.height);
  }
  return { left: minX, top: minY, width: maxX - minX, height: maxY - minY };
}

export function padRegion(r: ExportRegion, pad: number): ExportRegion {
  return { left: r.left - pad, top: r.top - pad, width: r.width + 2 * pad, height: r.height + 2 * pad };
}

/**
 * The drawing's region: the union of the element boxes padded by 24, or the
 * view's own size at the origin when there is nothing to show.
 */
export function contentRegion(boxes: readonly ExportRegion[], viewWidth: number, viewHeight: number): ExportRegion {
  const u = unionBoxes(boxes);
  return u ? padRegion(u, CONTENT_PAD) : { left: 0, top: 0, width: viewWidth, height: viewHeight };
}

/** Pixel size of a region rendered at a multiplier: fractions are dropped, but a side that is there keeps one pixel. */
export function pixelSize(r: ExportRegion, multiplier: number): { width: number; height: number } {
  return { width: pixels(r.width * multiplier), height: pixels(r.height * multiplier) };
}

/** A very long, thin drawing would otherwise shrink to a picture 0 pixels wide, which cannot be drawn. */
function pixels(n: number): number {
  return n > 0 ? Math.max(1, Math.floor(n)) : 0;
}
