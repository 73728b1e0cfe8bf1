// Pictures: insertion scaled to fit, display size and cropping.
import { FabricImage, type FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { clampInsets, cropRegion, fitScale } from '../geom/imageFit';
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

E.addImage = async function (this: CanvasEngine, url: string, x?: number, y?: number) {
  if (this.viewOnly) return;
  const img = await FabricImage.fromURL(url);
  await drawFromBitmap(img);
  const natural = naturalSize(img);
  const W = natural.width || img.width || 1;
  const H = natural.height || img.height || 1;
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
  if (typeof w === 'number' && w > 0) img.set('scaleX', w / img.width);
  if (typeof h === 'number' && h > 0) img.set('scaleY', h / img.height);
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
