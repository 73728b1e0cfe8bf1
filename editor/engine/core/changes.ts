// Change listeners, and changes whose redraw the kept scene drawing limits to what they touched.
import { CanvasEngine } from './CanvasEngine';
import { sceneLayer } from '../render/sceneLayer';
import type { ChangeListener } from './types';

declare module './CanvasEngine' {
  interface CanvasEngine {
    on(listener: ChangeListener): () => void;
    emit(): void;
    trackedChange<T>(change: () => T): T;
  }
}

const P = CanvasEngine.prototype;

P.on = function (this: CanvasEngine, listener: ChangeListener) {
  this.listeners.add(listener);
  return () => {
    this.listeners.delete(listener);
  };
};

P.emit = function (this: CanvasEngine) {
  for (const listener of [...this.listeners]) listener();
};

/** Runs a change of elements whose render requests redraw only where it changed the scene. */
P.trackedChange = function <T>(this: CanvasEngine, change: () => T): T {
  const layer = sceneLayer(this.canvas);
  return layer ? layer.tracked(change) : change();
};
