// The end of an engine: its page listeners go and its canvas is let go.
import { CanvasEngine } from './CanvasEngine';

declare module './CanvasEngine' {
  interface CanvasEngine {
    dispose(): void;
  }
}

const P = CanvasEngine.prototype;

P.dispose = function (this: CanvasEngine) {
  this.listenerAbort.abort();
  // A second request while the first waits for a pending frame cancels the first: nothing to report.
  this.canvas.dispose().catch(() => undefined);
};
