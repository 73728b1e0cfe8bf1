// Viewport arithmetic: zoom limits, wheel factor, fitting a box into view.
import type { BBox } from './point';

export const MIN_ZOOM = 0.05;
export const MAX_ZOOM = 20;
/** Scene units added to the drawing's width and height when fitting it into view. */
export const FIT_MARGIN = 80;

export type ViewportTransform = [number, number, number, number, number, number];

export function clampZoom(z: number): number {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z));
}

/** The zoom after one wheel event of vertical delta `deltaY`. */
export function wheelZoom(zoom: number, deltaY: number): number {
  return clampZoom(zoom * 0.999 ** deltaY);
}

/** The viewport that centres `box` in an area of `areaW` × `areaH` screen pixels. */
export function fitTransform(box: BBox, areaW: number, areaH: number): ViewportTransform {
  const z = clampZoom(Math.min(areaW / (box.width + FIT_MARGIN), areaH / (box.height + FIT_MARGIN)));
  return [z, 0, 0, z, -box.left * z + (areaW - box.width * z) / 2, -box.top * z + (areaH - box.height * z) / 2];
}

/** The union of boxes; null for none. */
export function unionBox(boxes: Iterable<BBox>): BBox | null {
  let l = Infinity, t = Infinity, r = -Infinity, b = -Infinity;
  for (const x of boxes) {
    l = Math.min(l, x.left);
    t = Math.min(t, x.top);
    r = Math.max(r, x.left + x.width);
    b = Math.max(b, x.top + x.height);
  }
  return l === Infinity ? null : { left: l, top: t, width: r - l, height: b - t };
}
