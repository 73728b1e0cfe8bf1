// Arithmetic of the drawing's region and its thumbnail size; no canvas here.
import type { BBox } from '../engine/types';

/** A rectangle in scene units, independent of the view's zoom and pan. */
export type ExportRegion = BBox;

export const CONTENT_PADDING = 24;
export const THUMB_MAX = 240;

/** The union of the boxes padded on every side; the view's own size when there are none. */
export function regionOfBoxes(boxes: readonly BBox[], viewWidth: number, viewHeight: number): ExportRegion {
  if (boxes.length === 0) return { left: 0, top: 0, width: viewWidth, height: viewHeight };
  let l = Infinity, t = Infinity, r = -Infinity, b = -Infinity;
  for (const box of boxes) {
    l = Math.min(l, box.left);
    t = Math.min(t, box.top);
    r = Math.max(r, box.left + box.width);
    b = Math.max(b, box.top + box.height);
  }
  const p = CONTENT_PADDING;
  return { left: l - p, top: t - p, width: r - l + 2 * p, height: b - t + 2 * p };
}

/** A drawing is only ever shrunk into the thumbnail, never enlarged. */
export function thumbnailSize(region: ExportRegion): { factor: number; width: number; height: number } {
  const factor = Math.min(1, THUMB_MAX / Math.max(region.width, region.height));
  return { factor, width: Math.floor(region.width * factor), height: Math.floor(region.height * factor) };
}
