// Pictures: insertion scaled to fit, display size and cropping.
import { config, FabricImage, type FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { clampInsets, cropRegion, fitScale } from '../geom/imageFit';
import { SCENE_LIMIT } from '../model/recordBounds';
import { drawFromBitmap, naturalSize } from '../render/pictureBitmaps';
import type { CropInsets, ImageSize } from '../core/types';

export { IMAGE_MAX_SIDE } from '../geom/imageFit';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    addImage(url: string, x?: number, y?: number): Promise<void>;
    selectedImage(): FabricImage | null;
    imageDisplaySize(): ImageSize | null;
    setImageSize(w?: number, h?: number): void;
    cropImage(insets: CropInsets): void;
  }
}

const E = CanvasEngine.prototype;

const isImage = (o: FabricObject): o is FabricImage => o instanceof FabricImage;

/**
 * A picture the canvas can show and a scene can hold: one with no area would be an element no
 * one sees or picks, and one of more pixels a side than a scene may hold would keep its scene
 * from opening again.
 */
function showable(img: FabricImage, W: number, H: number): boolean {
  return img.width > 0 && img.height > 0 && W > 0 && H > 0 && Math.max(W, H, img.width, img.height) <= SCENE_LIMIT;
}

/**
 * The largest scale at which a picture stays within what a scene may hold: its longer side at
 * either scale (the load check bounds both by the larger), as the scene writes it (rounded down
 * to its decimals, so that the written scale does not reach past it).
 */
function largestScale(img: FabricImage): number {
  const unit = 10 ** config.NUM_FRACTION_DIGITS;
  return Math.floor((SCENE_LIMIT / Math.max(img.width, img.height)) * unit) / unit;
}

E.addImage = async function (this: CanvasEngine, url: string, x?: number, y?: number) {
  if (this.viewOnly) return;
  const img = await FabricImage.fromURL(url);
  const natural = naturalSize(img);
  const W = natural.width || img.width;
  const H = natural.height || img.height;
  if (!showable(img, W, H)) throw new Error(`A picture of ${W} × ${H} cannot be shown`);
  await drawFromBitmap(img);
  const s = fitScale(W, H);
  img.set({ originX: 'left', originY: 'top', scaleX: s, scaleY: s, opacity: 1 });
  if (typeof x === 'number' && typeof y === 'number') {
    img.set({ left: x, top: y });
  } else {
    const c = this.canvas.getVpCenter();
    img.set({ left: c.x - (img.width * s) / 2, top: c.y - (img.height * s) / 2 });
  }
  img.setCoords();
  this.tag(img, 'image');
  this.canvas.add(img);
  this.canvas.setActiveObject(img);
  this.canvas.requestRenderAll();
  this.commit();
};

E.selectedImage = function (this: CanvasEngine) {
  const sel = this.getSelection();
  return sel.length === 1 && isImage(sel[0]) ? sel[0] : null;
};

E.imageDisplaySize = function (this: CanvasEngine) {
  const img = this.selectedImage();
  if (!img) return null;
  return { w: Math.round(img.width * img.scaleX), h: Math.round(img.height * img.scaleY) };
};

E.setImageSize = function (this: CanvasEngine, w?: number, h?: number) {
  const img = this.selectedImage();
  if (!img || !img.width || !img.height) return;
  img.setCoords();
  const before = img.getBoundingRect();
  if (typeof w === 'number' && w > 0) img.set('scaleX', Math.min(w / img.width, largestScale(img)));
  if (typeof h === 'number' && h > 0) img.set('scaleY', Math.min(h / img.height, largestScale(img)));
  this.placeAtBox(img, before.left, before.top);
  this.canvas.requestRenderAll();
  this.commit();
};

E.cropImage = function (this: CanvasEngine, insets: CropInsets) {
  const img = this.selectedImage();
  if (!img) return;
  const natural = naturalSize(img);
  const W = natural.width || img.width + (img.cropX || 0);
  const H = natural.height || img.height + (img.cropY || 0);
  const clamped = clampInsets(insets);
  const r = cropRegion(W, H, clamped);
  img.set({ cropX: r.cropX, cropY: r.cropY, width: r.width, height: r.height, qpCrop: clamped, dirty: true });
  img.setCoords();
  this.canvas.requestRenderAll();
  this.commit();
};
