// The gesture in progress: one value on the engine, idle between gestures. Each kind carries only
// what it needs; whatever a gesture shows while it lasts is its `preview`, and `endToolGesture`
// is the one way a gesture ends, so an ended or interrupted gesture leaves nothing behind.
import type { FabricObject, Path } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import type { PointPair } from '../geom/point';
import type { ArrowEnd, ArrowEndpoints, Binding, LinePoint, Point } from '../core/types';

/** The gestures of the tools and of the arrow end handles: what a pan can pause. */
export type ToolGesture =
  | { kind: 'idle' }
  /** A rectangle, ellipse, triangle, diamond or frame dragged out from `start`. */
  | { kind: 'box'; start: Point; preview: FabricObject | null }
  /** An equal-sided polygon dragged out from its centre. */
  | { kind: 'regular'; centre: Point; preview: FabricObject | null }
  /** The corners of a free polygon placed so far. */
  | { kind: 'polygon'; points: Point[]; preview: FabricObject | null }
  /** The points of a line or a spline placed so far. */
  | { kind: 'line'; points: LinePoint[]; preview: FabricObject | null }
  /** An arrow whose first end is placed (and bound, where it snapped to a shape). */
  | { kind: 'arrow'; start: Point; startBind: Binding | null; preview: FabricObject | null }
  /** A pencil stroke: its points, the pen width at each, the time of the last. */
  | { kind: 'pencil'; points: PointPair[]; widths: number[]; lastT: number; preview: Path }
  | { kind: 'erase' }
  /** An element moved by a press on it under a drawing tool; `from` is where it was. */
  | { kind: 'grab'; element: FabricObject; last: Point; from: Point; moved: boolean }
  /**
   * One end of the selected arrow dragged. `bind` stays undefined until the first move (a press
   * and release lets a bound end go of its shape); `from` is the arrow as the press found it.
   */
  | {
      kind: 'arrowEnd';
      arrow: FabricObject;
      which: ArrowEnd;
      bind?: Binding | null;
      from: ArrowEndpoints & { startBind?: Binding; endBind?: Binding };
      preview: FabricObject | null;
    };

export type Gesture =
  | ToolGesture
  /** The view dragged; a gesture placed click by click (a line's points) waits under it. */
  | { kind: 'pan'; last: Point; under: ToolGesture }
  /** Two fingers zooming and moving the view. */
  | { kind: 'pinch'; dist: number; cx: number; cy: number };

export const IDLE: ToolGesture = Object.freeze({ kind: 'idle' });

/** The tool's gesture: the one in progress, or the one a pan has paused. */
export function toolGesture(g: Gesture): ToolGesture | null {
  if (g.kind === 'pan') return g.under;
  return g.kind === 'pinch' ? null : g;
}

/** The tool's gesture when it is of `kind`. */
export function gestureOf<K extends ToolGesture['kind']>(engine: CanvasEngine, kind: K): Extract<ToolGesture, { kind: K }> | null {
  const g = toolGesture(engine.gesture);
  return g && g.kind === kind ? (g as Extract<ToolGesture, { kind: K }>) : null;
}

/** What the gesture shows on the canvas while it lasts (never an element of the scene). */
export function previewOf(g: Gesture): FabricObject | null {
  const t = toolGesture(g);
  return t && 'preview' in t ? t.preview : null;
}

/** Shows `next` as the gesture's preview in place of the one it showed. */
export function showPreview(engine: CanvasEngine, g: { preview: FabricObject | null }, next: FabricObject | null) {
  if (g.preview) engine.canvas.remove(g.preview);
  g.preview = next;
  if (next) engine.canvas.add(next);
}

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    /**
     * Ends the tool's gesture (under a pan, the paused one): its preview leaves the canvas unless
     * it has become the element `kept`. A pan or a pinch goes on.
     */
    endToolGesture(kept?: FabricObject | null): void;
    /**
     * Interrupts the tool's gesture: as `endToolGesture`, and an element that a grab or an end
     * drag has moved goes back where the press found it, uncommitted.
     */
    interruptToolGesture(): void;
    /** Starts `next` as the tool's gesture, ending the one before. */
    beginToolGesture(next: ToolGesture): void;
    /** The object on the canvas that belongs to the gesture, not to the scene, if any. */
    gesturePreview(): FabricObject | null;
  }
}

const E = CanvasEngine.prototype;

E.endToolGesture = function (this: CanvasEngine, kept: FabricObject | null = null) {
  const g = this.gesture;
  const preview = previewOf(g);
  if (preview && preview !== kept) this.canvas.remove(preview);
  if (g.kind === 'pan') g.under = IDLE;
  else if (g.kind !== 'pinch') this.gesture = IDLE;
};

E.interruptToolGesture = function (this: CanvasEngine) {
  const kind = toolGesture(this.gesture)?.kind;
  if (kind === 'grab') this.putBackGrab();
  else if (kind === 'arrowEnd') this.putBackEndpointDrag();
  this.endToolGesture();
};

E.beginToolGesture = function (this: CanvasEngine, next: ToolGesture) {
  this.endToolGesture();
  const g = this.gesture;
  if (g.kind === 'pan') g.under = next;
  else this.gesture = next;
};

E.gesturePreview = function (this: CanvasEngine) {
  return previewOf(this.gesture);
};
