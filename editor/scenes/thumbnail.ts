// The drawing's region on the live canvas and its small picture for the scene views.
import type { Canvas, FabricObject } from 'fabric';
import { regionOfBoxes, thumbnailSize, type ExportRegion } from './bounds';

export function contentBounds(canvas: Canvas): ExportRegion {
  const boxes = canvas.getObjects().map((o) => o.getBoundingRect());
  return regionOfBoxes(boxes, canvas.getWidth(), canvas.getHeight());
}

/**
 * Renders a scene rectangle at `factor` pixels per scene unit, whatever the view's
 * zoom and pan, without a background colour or selection handles.
 */
type Patchable = FabricObject & Record<string, unknown>;

function collect(objects: FabricObject[], out: Patchable[]): Patchable[] {
  for (const o of objects) {
    out.push(o as Patchable);
    const members = (o as { getObjects?: () => FabricObject[] }).getObjects;
    if (typeof members === 'function') collect(members.call(o), out);
  }
  return out;
}

const noCache = () => false;
const keepCache = () => {};

/**
 * Draws every element straight onto the picture: building each element's cache
 * at a thumbnail's scale would cost far more than the drawing, and the live
 * view would then rebuild them all at its own scale.
 */
function withoutCaches<T>(canvas: Canvas, draw: () => T): T {
  const all = collect(canvas.getObjects(), []);
  const dirty = all.map((o) => o.dirty);
  for (const o of all) {
    o.shouldCache = noCache;
    o._removeCacheCanvas = keepCache;
  }
  try {
    return draw();
  } finally {
    all.forEach((o, i) => {
      const own = o as unknown as Record<string, unknown>;
      delete own.shouldCache;
      delete own._removeCacheCanvas;
      o.dirty = dirty[i];
    });
  }
}

export function renderSceneRegion(canvas: Canvas, region: ExportRegion, factor: number): HTMLCanvasElement {
  const saved = canvas.viewportTransform;
  // Rendered through a view that maps the region's corner to pixel 0, 0 at `factor`,
  // so neither the live zoom nor rounding of a screen crop shows in the picture.
  canvas.viewportTransform = [factor, 0, 0, factor, -region.left * factor, -region.top * factor];
  try {
    return withoutCaches(canvas, () => canvas.toCanvasElement(1, {
      left: 0,
      top: 0,
      width: Math.max(1, Math.floor(region.width * factor)),
      height: Math.max(1, Math.floor(region.height * factor)),
    }));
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
