// The scale reference: real-world units per scene unit, and the size labels it gives.
import type { FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { scaleFromDims, scaleLabelText } from '../geom/scaleLabel';
import type { ScaleReference, WorldDims } from '../core/types';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    worldDims(element: FabricObject): WorldDims;
    setScaleFromElement(element: FabricObject, realWidth: number, realHeight: number): void;
    clearScale(): void;
    getScale(): ScaleReference | null;
    scaleLabel(element: FabricObject): string | null;
  }
}

const E = CanvasEngine.prototype;

E.worldDims = function (this: CanvasEngine, element: FabricObject) {
  element.setCoords();
  const box = element.getBoundingRect();
  return { w: box.width, h: box.height };
};

E.setScaleFromElement = function (this: CanvasEngine, element: FabricObject, realWidth: number, realHeight: number) {
  const { w, h } = this.worldDims(element);
  // an empty box, or a real size that is not a positive number, would give a ratio that labels nothing sensibly
  const scale = scaleFromDims(w, h, realWidth, realHeight);
  if (!scale) return;
  this.scale = scale;
  this.emit();
};

E.clearScale = function (this: CanvasEngine) {
  this.scale = null;
  this.emit();
};

E.getScale = function (this: CanvasEngine) {
  return this.scale;
};

E.scaleLabel = function (this: CanvasEngine, element: FabricObject) {
  if (!this.scale) return null;
  const { w, h } = this.worldDims(element);
  return scaleLabelText(w, h, this.scale);
};
