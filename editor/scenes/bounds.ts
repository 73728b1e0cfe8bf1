// Arithmetic of the drawing's region and its thumbnail size; no canvas here.
import { pixelSize, type ExportRegion } from '../export/region';

export type { ExportRegion };

export const THUMB_MAX = 240;

/** A drawing is only ever shrunk into the thumbnail, never enlarged. */
export function thumbnailSize(region: ExportRegion): { factor: number; width: number; height: number } {
  const factor = Math.min(1, THUMB_MAX / Math.max(region.width, region.height));
  return { factor, ...pixelSize(region, factor) };
}
