// Whether what the drawing layer shows is the scene in full detail (see sceneLayer).
import { CanvasEngine } from '../core/CanvasEngine';
import { sceneLayer } from './sceneLayer';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    /** The drawing layer shows every element in full detail at the current view, and no redraw is pending. */
    viewIsExact(): boolean;
  }
}

CanvasEngine.prototype.viewIsExact = function (this: CanvasEngine) {
  const layer = sceneLayer(this.canvas);
  return !layer || (layer.exact && !layer.pending());
};
