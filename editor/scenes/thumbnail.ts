// The drawing's region on the live canvas and its small picture for the scene views.
import type { Canvas } from 'fabric';
import { regionOfBoxes, thumbnailSize, type ExportRegion } from './bounds';

export function contentBounds(canvas: Canvas): ExportRegion {
  const boxes = canvas.getObjects().map((o) => o.getBoundingRect());
  return regionOfBoxes(boxes, canvas.getWidth(), canvas.getHeight());
}

/**
 * Renders a scene rectangle at `factor` pixels per scene unit, whatever the view's
 * zoom and pan, without a background colour or selection handles.
 */
export function renderSceneRegion(canvas: Canvas, region: ExportRegion, factor: number): HTMLCanvasElement {
  const saved = canvas.viewportTransform;
  // Rendered through a view that maps the region's corner to pixel 0, 0 at `factor`,
  // so neither the live zoom nor rounding of a screen crop shows in the picture.
  canvas.viewportTransform = [factor, 0, 0, factor, -region.left * factor, -region.top * factor];
  try {
    return canvas.toCanvasElement(1, {
      left: 0,
      top: 0,
      width: Math.max(1, Math.floor(region.width * factor)),
      height: Math.max(1, Math.floor(region.height * factor)),
    });
  } finally {
    canvas.viewportTransform = saved;
    canvas.calcViewportBoundaries();
  }
}

export function makeThumbnail(canvas: Canvas): string {
  try {
    const region = contentBounds(canvas);
    const { factor } = thumbnailSize(region);
    return renderSceneRegion(canvas, region, factor).toDataURL('image/png');
  } catch {
    return '';
  }
}
