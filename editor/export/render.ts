// Renders scene rectangles of the live canvas into pictures.
import type { FabricObject, StaticCanvas, TMat2D } from 'fabric';
import { isOverlayObject } from './canvasRegions';
import { pixelSize, type ExportRegion } from './region';
import { paintElements } from '../engine/render/fastPaint';
import { backsEveryPixel } from '../engine/render/bands/surfaceFits';

/**
 * Runs the step with the canvas background set to the colour, and always
 * puts the engine's own background back.
 */
export function withBackground<T>(canvas: StaticCanvas, color: string | null | undefined, step: () => T): T {
  if (!color) return step();
  const saved = canvas.backgroundColor;
  canvas.backgroundColor = color;
  try {
    return step();
  } finally {
    canvas.backgroundColor = saved;
    canvas.requestRenderAll();
  }
}

type Patchable = FabricObject & Record<string, unknown>;

/** Every element of the list and, depth first, every member of its groups. */
export function allObjects(objects: FabricObject[], out: Patchable[] = []): Patchable[] {
  for (const o of objects) {
    out.push(o as Patchable);
    const members = (o as { getObjects?: () => FabricObject[] }).getObjects;
    if (typeof members === 'function') allObjects(members.call(o), out);
  }
  return out;
}

const noCache = () => false;
const keepCache = () => {};

/**
 * Draws elements straight onto the picture instead of through their caches:
 * building thousands of caches at the export's scale costs far more than the
 * drawing, and the live view's caches stay valid for its own zoom. Elements
 * that cannot be drawn without a cache of their own (clip paths) keep theirs.
 */
function withoutCaches<T>(objects: FabricObject[], draw: () => T): T {
  const patched = allObjects(objects).filter((o) => !o.needsItsOwnCache());
  const dirty = patched.map((o) => o.dirty);
  for (const o of patched) {
    o.shouldCache = noCache;
    o._removeCacheCanvas = keepCache;
  }
  try {
    return draw();
  } finally {
    patched.forEach((o, i) => {
      const own = o as Record<string, unknown>;
      delete own.shouldCache;
      delete own._removeCacheCanvas;
      o.dirty = dirty[i];
    });
  }
}

export class RenderTooLargeError extends Error {
  constructor(width: number, height: number) {
    super(`The picture of ${width} × ${height} pixels is too large for this browser`);
    this.name = 'RenderTooLargeError';
  }
}

/** Whether this browser can make a picture canvas of this many pixels. */
export function canvasFits(width: number, height: number): boolean {
  if (!(width >= 1 && height >= 1)) return false;
  const el = document.createElement('canvas');
  el.width = width;
  el.height = height;
  const ctx = el.width === width && el.height === height ? el.getContext('2d', { willReadFrequently: true }) : null;
  const fits = !!ctx && backsEveryPixel(ctx, width, height);
  // Hand the memory back at once rather than at the next collection.
  el.width = 0;
  el.height = 0;
  return fits;
}

/** Whether a picture of the region can be made at `multiplier` pixels per scene unit: the size rule of every picture export. */
export function pictureFits(region: ExportRegion, multiplier: number): boolean {
  const { width, height } = pixelSize(region, multiplier);
  return canvasFits(width, height);
}

/** The transform of a picture of the region at `multiplier` pixels per scene unit. */
export const regionView = (region: ExportRegion, multiplier: number): TMat2D =>
  [multiplier, 0, 0, multiplier, -region.left * multiplier, -region.top * multiplier];

/**
 * Runs the step with the canvas set up as a picture of the region: its view, size and the
 * elements' caches as a render of the picture needs them; everything is put back after.
 */
export function withPictureView<T>(canvas: StaticCanvas, region: ExportRegion, multiplier: number, objects: FabricObject[], step: () => T): T {
  const { width, height } = pixelSize(region, multiplier);
  const saved = {
    vpt: canvas.viewportTransform,
    width: canvas.width,
    height: canvas.height,
    retina: canvas.enableRetinaScaling,
  };
  try {
    // Object caches and off-screen culling read these, so the render sees the export's own view.
    canvas.viewportTransform = regionView(region, multiplier);
    canvas.width = width;
    canvas.height = height;
    canvas.enableRetinaScaling = false;
    canvas.calcViewportBoundaries();
    return withoutCaches(objects, step);
  } finally {
    canvas.viewportTransform = saved.vpt;
    canvas.width = saved.width;
    canvas.height = saved.height;
    canvas.enableRetinaScaling = saved.retina;
    canvas.calcViewportBoundaries();
  }
}

/**
 * Draws `objects` of the canvas (overlays left out) onto `ctx`, a picture of the region at
 * `multiplier` pixels per scene unit. Several calls with parts of the stack, bottom first,
 * draw what one call with all of them draws.
 */
export function drawRegionObjects(
  canvas: StaticCanvas, ctx: CanvasRenderingContext2D, region: ExportRegion, multiplier: number, objects: FabricObject[],
) {
  withPictureView(canvas, region, multiplier, objects, () => {
    ctx.imageSmoothingEnabled = canvas.imageSmoothingEnabled;
    ctx.save();
    ctx.transform(...regionView(region, multiplier));
    paintElements(ctx, objects.filter((obj) => !isOverlayObject(obj)));
    ctx.restore();
  });
}

/** The colour a picture of the canvas is filled with, or null for none; `color`, when given, stands for the canvas's own. */
export function pictureBackground(canvas: StaticCanvas, color?: string | null): string | null {
  const bg = color || canvas.backgroundColor;
  return typeof bg === 'string' && bg !== '' && bg !== 'transparent' ? bg : null;
}

/**
 * Draws the region at `multiplier` pixels per scene unit on a new canvas
 * element. It draws the objects itself instead of a canvas render, so that no
 * render event fires and nothing the engine paints after a render (frame
 * labels, end handles) or any selection decoration reaches the picture.
 */
export function renderRegionCanvas(canvas: StaticCanvas, region: ExportRegion, multiplier: number): HTMLCanvasElement {
  const { width, height } = pixelSize(region, multiplier);
  const el = document.createElement('canvas');
  el.width = width;
  el.height = height;
  const ctx = width >= 1 && height >= 1 && el.width === width && el.height === height ? el.getContext('2d') : null;
  if (!ctx || !backsEveryPixel(ctx, width, height)) throw new RenderTooLargeError(width, height);

  const bg = pictureBackground(canvas);
  if (bg) {
    ctx.fillStyle = bg;
    ctx.fillRect(0, 0, width, height);
  }
  drawRegionObjects(canvas, ctx, region, multiplier, canvas.getObjects());
  return el;
}

/**
 * PNG data URL of the region. A browser that cannot make a canvas this large
 * answers an empty data URL instead of failing; that is turned into an error
 * so no broken file is saved as a success.
 */
export function renderRegion(canvas: StaticCanvas, region: ExportRegion, multiplier: number): string {
  const el = renderRegionCanvas(canvas, region, multiplier);
  const url = el.toDataURL('image/png');
  if (!url.startsWith('data:image/png')) throw new RenderTooLargeError(el.width, el.height);
  return url;
}
