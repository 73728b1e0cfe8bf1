// New elements: the id and kind every element carries, its entry into the scene, and the
// options a replacement element takes of the one it replaces.
import type { FabricObject } from 'fabric';
import { CanvasEngine } from './CanvasEngine';
import { elementId } from './ids';
import type { ElementKind } from './types';

/** Options shared by every replacement element (`cloneCommon`). */
export interface CommonOptions {
  left: number;
  top: number;
  originX: 'left';
  originY: 'top';
  stroke: FabricObject['stroke'];
  strokeWidth: number;
  /** None (undefined) where a solid line style was applied, null where no style gave a pattern. */
  strokeDashArray: number[] | null | undefined;
  fill: FabricObject['fill'];
  opacity: number;
  angle: number;
  perPixelTargetFind: true;
  strokeLineJoin: 'round';
  objectCaching: false;
}

declare module './CanvasEngine' {
  interface CanvasEngine {
    tag(element: FabricObject, kind: ElementKind): void;
    finalize(element: FabricObject, kind: ElementKind): void;
    cloneCommon(element: FabricObject): CommonOptions;
  }
}

const P = CanvasEngine.prototype;

P.tag = function (this: CanvasEngine, element: FabricObject, kind: ElementKind) {
  element.set({ qpId: elementId(), qpKind: kind });
};

P.finalize = function (this: CanvasEngine, element: FabricObject, kind: ElementKind) {
  this.tag(element, kind);
  element.set('opacity', this.style.opacity);
  this.canvas.add(element);
  this.canvas.requestRenderAll();
  this.commit();
};

P.cloneCommon = function (this: CanvasEngine, element: FabricObject): CommonOptions {
  const box = element.getBoundingRect();
  return {
    left: box.left,
    top: box.top,
    originX: 'left',
    originY: 'top',
    stroke: element.stroke,
    strokeWidth: element.strokeWidth,
    strokeDashArray: element.strokeDashArray ? [...element.strokeDashArray] : element.strokeDashArray,
    fill: element.fill,
    opacity: element.opacity,
    angle: element.angle,
    perPixelTargetFind: true,
    strokeLineJoin: 'round',
    objectCaching: false,
  };
};
