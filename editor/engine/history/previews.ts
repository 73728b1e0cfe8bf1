// Live previews: a change shown on the canvas and to the listeners while a gesture
// (a slider drag, a value being typed) is still under way, kept out of the undo
// history until the gesture ends with `commit`, so that one gesture is one step.
import { CanvasEngine } from '../core/CanvasEngine';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    previewChange(apply: () => void): void;
  }
}

CanvasEngine.prototype.previewChange = function (this: CanvasEngine, apply: () => void) {
  // The commits that `apply` makes push no snapshot and notify nobody; the one notification
  // below stands for them. `commit` afterwards records the end state as one snapshot.
  const held = this.suppressHistory;
  this.suppressHistory = true;
  try {
    apply();
  } finally {
    this.suppressHistory = held;
  }
  this.emit();
};
