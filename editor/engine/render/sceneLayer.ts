// The drawn scene kept as pixels. The canvas layer would redraw every element on every view
// change; here the last full redraw is kept in a bitmap of the drawing area. A pan moves that
// bitmap by whole device pixels and draws only the strips that came into view (where no element
// reaches them, the bitmap is only shown moved and stays as it was, with no copy); a zoom shows it
// scaled and draws what it does not cover. Either way the view is redrawn in full once it rests
// (edge smoothing differs by a shade at another offset): in parts on a spare bitmap, with the
// page's turn between parts, shown once complete and dropped if anything changes on the way.
// While the canvas's own handles move, scale or turn elements, and in changes the layer follows
// element by element (`tracked`: the tools' gestures, typing, clicks, a change of tool or style,
// undo and redo), only the places that the changed elements left or reached are drawn again,
// and full detail follows at rest. Any other render request redraws in full, so the bitmap never
// shows a stale element. The selection handles and the after-render drawings go on top each frame.
// This file holds the layer's hooks into the canvas and the frame it draws; it builds on
// keptBitmap.ts (the bitmaps and their bookkeeping), restRedraw.ts (the redraw at rest) and
// dragFrames.ts (the frames of a drag).
import type { Canvas, FabricObject, StaticCanvas, TMat2D } from 'fabric';
import { replaceMember } from '../library/patch';
import { isOverlay } from './dragLayers';
import { ViewMirror } from './bands/viewMirror';
import { MAX_DAMAGE_BOXES, type Inner } from './keptBitmap';
import { DragFrames } from './dragFrames';
import { paintedBox, uncovered } from './paintBoxes';

export { REST_MS } from './keptBitmap';

declare module 'fabric' {
  interface Canvas {
    /** The kept drawing of its scene (see `keepScenePixels`). */
    keptLayer?: SceneLayer;
  }
}

/** The kept drawing of `canvas`, if it has one. */
export const layerOf = (canvas: StaticCanvas | undefined) => (canvas as Canvas | undefined)?.keptLayer;

class SceneLayer extends DragFrames {
  constructor(canvas: Canvas) {
    super(canvas, new ViewMirror());
    const inner = canvas as unknown as Inner;
    replaceMember('canvas', canvas, 'requestRenderAll', (plain) => {
      const request = plain.bind(canvas);
      return () => {
        if (!this.viewRequest && !this.tracking && !inner._currentTransform) this.markStale();
        request();
      };
    });
    replaceMember('canvas', canvas, 'setViewportTransform', (plain) => {
      const setVpt = plain.bind(canvas);
      return (vpt: TMat2D) => {
        this.viewRequest = true;
        this.lastViewChange = performance.now();
        this.generation++;
        try {
          setVpt(vpt);
        } finally {
          this.viewRequest = false;
        }
      };
    });
    // A render called directly (not from the frame callback) may follow any change at all.
    replaceMember('canvas', canvas, 'renderAll', (plain) => {
      const renderAll = plain.bind(canvas);
      return () => {
        if (!this.fromFrame) this.markStale();
        renderAll();
      };
    });
    replaceMember('canvas', canvas, 'renderAndReset', () => () => {
      inner.nextRenderHandle = 0;
      this.fromFrame = true;
      try {
        canvas.renderAll();
      } finally {
        this.fromFrame = false;
      }
    });
    // A press or release picks, drops or lets go of elements: all of it goes through what the
    // layer follows (the selection's members are placed through their setters), so a click on
    // an element of a large scene does not draw the whole view again.
    const pointer = canvas as unknown as Record<'__onMouseDown' | '__onMouseUp', (e: Event) => void>;
    for (const name of ['__onMouseDown', '__onMouseUp'] as const) {
      replaceMember('canvas', pointer, name, (plain) => {
        const own = plain.bind(canvas);
        return (e: Event) => this.tracked(() => own(e));
      });
    }
    // A change of place in the stack changes what shows only where the element paints.
    const stacking = canvas as unknown as Record<string, (o: FabricObject, ...rest: unknown[]) => unknown>;
    for (const name of ['moveObjectTo', 'bringObjectToFront', 'sendObjectToBack', 'bringObjectForward', 'sendObjectBackwards']) {
      replaceMember('canvas', stacking, name, (plain) => {
        const own = plain.bind(canvas);
        return (o: FabricObject, ...rest: unknown[]) => {
          if (o) this.touched(o);
          this.spoilDrag();
          // The index gives the drawing order by places in the stack as they were.
          this.dropIndex();
          return own(o, ...rest);
        };
      });
    }
    replaceMember('canvas', canvas, 'renderCanvas', (plain) => {
      const renderCanvas = plain.bind(canvas);
      return (ctx: CanvasRenderingContext2D, objects: FabricObject[]) => {
        // Exports and thumbnails draw through here on their own contexts.
        if (ctx !== canvas.getContext() || canvas.clipPath || canvas.destroyed) renderCanvas(ctx, objects);
        else this.renderLower(ctx, objects);
      };
    });
    // One bitmap for the whole view: elements need none of their own.
    canvas.on('object:added', ({ target }) => {
      noCache(target);
      this.generation++;
      this.elementsVersion++;
      if (this.drag && isOverlay(target)) {
        this.overlayChanged = true;
        return;
      }
      this.changed.set(target, null);
      // The stack itself: its copy for every element added would cost a load of many the square.
      const stack = (canvas as unknown as { _objects: FabricObject[] })._objects;
      if (stack[stack.length - 1] !== target) {
        this.dropIndex();
        // Several added at once are on top together; one put below others is not on the drag's bitmaps.
        if (this.drag && !this.drag.onTop(stack, target)) this.spoilDrag();
      } else if (this.index) this.addedSinceIndex.add(target);
    });
    canvas.on('object:removed', ({ target }) => {
      this.generation++;
      this.elementsVersion++;
      this.mirror.forget();
      // Drawn over the drag's frames: where the last one drew it is drawn again when the drag ends.
      if (this.drag && isOverlay(target) && !this.changed.has(target)) {
        this.overlayChanged = true;
        return;
      }
      // Changed and taken away within one frame: where it was drawn goes as well.
      const before = this.changed.get(target);
      if (before) this.gone.push(before);
      this.changed.delete(target);
      this.gone.push(paintedBox(target));
      this.sinceIndex.delete(target);
      if (this.drag && (target === this.drag.target || this.drag.movingSet.has(target))) this.spoilDrag();
      // One the index holds leaves a gap in the places it knows: it is made again.
      if (!this.addedSinceIndex.delete(target)) this.dropIndex();
    });
  }

  /**
   * Runs `change`, whose every effect on what the elements paint the layer follows itself:
   * elements added or removed, and written through their setters. Its render requests redraw
   * only the places it changed rather than the whole view, as a drag of the canvas's own does.
   */
  tracked<T>(change: () => T): T {
    this.tracking++;
    try {
      return change();
    } finally {
      this.tracking--;
    }
  }

  /** Notes an element about to change (its property `key`, when known): the place it was drawn in is drawn again. */
  touched(o: FabricObject, key?: string) {
    this.generation++;
    this.elementsVersion++;
    let top = o;
    while (top.group) top = top.group as unknown as FabricObject;
    // Within what a drag moves, anything but the move itself is not on its bitmap.
    if (this.drag && top === this.drag.target && o !== top) {
      if (key) this.drag.memberWrite(o, key);
      else this.spoilDrag();
    }
    if (!this.changed.has(top)) this.changed.set(top, paintedBox(top));
    if (this.index) this.sinceIndex.add(top);
  }

  /**
   * Notes elements about to join or leave `selection` with their scene placement kept: where the
   * selection moved since the last frame, where it was and where it is now are drawn again, as
   * once they leave it no longer covers them.
   */
  beforeMembership(selection: FabricObject) {
    const before = this.changed.get(selection);
    if (before === undefined) return;
    if (before) this.gone.push(before);
    this.gone.push(paintedBox(selection));
    this.changed.delete(selection);
    this.spoilDrag();
    // The index has the members where they were, which may lie outside the places drawn again.
    this.dropIndex();
  }

  /** The canvas layer's own render sequence, with the elements drawn from the kept bitmap. */
  private renderLower(ctx: CanvasRenderingContext2D, objects: FabricObject[]) {
    const canvas = this.canvas;
    const inner = canvas as unknown as Inner;
    canvas.calcViewportBoundaries();
    canvas.clearContext(ctx);
    ctx.imageSmoothingEnabled = canvas.imageSmoothingEnabled;
    canvas.fire('before:render', { ctx });
    canvas._renderBackground(ctx);
    this.paintElements(ctx, objects);
    if (!canvas.controlsAboveOverlay && !inner.skipControlsDrawing) canvas.drawControls(ctx);
    canvas._renderOverlay(ctx);
    if (canvas.controlsAboveOverlay && !inner.skipControlsDrawing) canvas.drawControls(ctx);
    canvas.fire('after:render', { ctx });
    const cleanup = inner.__cleanupTask;
    if (cleanup) {
      inner.__cleanupTask = undefined;
      cleanup();
    }
  }

  private paintElements(ctx: CanvasRenderingContext2D, objects: FabricObject[]) {
    const lower = this.canvas.getElement();
    const W = lower.width;
    const H = lower.height;
    this.lastObjects = objects;
    // A drawing area of no size (a host not laid out yet) shows nothing and keeps nothing.
    if (!W || !H) {
      this.stale = true;
      this.dropDamage();
      return;
    }
    const v = this.canvas.viewportTransform;
    const sized = this.base.width === W && this.base.height === H;
    if (this.dragFrame(objects, W, H, sized)) {
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(this.base, 0, 0);
      ctx.restore();
      return;
    }
    let damage = this.stale ? this.dropDamage() : this.takeDamage();
    // Past this many places one full redraw costs less than a clip of each.
    if (damage.length > MAX_DAMAGE_BOXES) {
      this.stale = true;
      damage = [];
    }
    // A bitmap shown moved (below) is first made the drawing of this view, where changes are drawn again.
    const offset = !this.stale && sized && damage.length ? this.wholeShift() : null;
    if (offset && (offset[0] || offset[1])) this.shiftBase(objects, offset[0], offset[1], W, H);
    const b = this.baseVpt;
    const sameView = b !== null && v.every((x, i) => x === b[i]);
    if (this.stale || !b || !sized || (damage.length && !sameView)) {
      this.drawFull(objects, W, H);
    } else if (damage.length) {
      this.redrawAreas(objects, damage, W, H);
      this.exact = false;
      this.baseExact = false;
      this.lastViewChange = performance.now();
      // The workers are handed the elements once a view change needs them: while elements
      // change frame after frame, each handover would be given up half made.
      this.restSoon(this.restMs, false);
    } else {
      const shift = this.wholeShift();
      if (shift) {
        const [x, y] = shift;
        if (x || y) {
          // Edge smoothing is not quite the same at another offset: full detail follows at rest.
          this.exact = false;
          this.restSoon();
          if (!this.elementsIn(objects, uncovered({ x0: x, y0: y, x1: x + W, y1: y + H }, W, H)).length) {
            // Nothing to draw where the view is new: the kept bitmap is shown moved, as it is, and
            // stays the drawing of its own view (the view cleared where it does not reach).
            ctx.save();
            ctx.setTransform(1, 0, 0, 1, 0, 0);
            ctx.drawImage(this.base, x, y);
            ctx.restore();
            return;
          }
          this.shiftBase(objects, x, y, W, H);
        } else {
          this.exact = this.baseExact;
        }
      } else if (!this.drawScaled(ctx, objects, v[0] / b[0], W, H)) {
        this.drawFull(objects, W, H);
      } else {
        this.exact = false;
        this.restSoon();
        return;
      }
    }
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(this.base, 0, 0);
    ctx.restore();
  }
}

/** Properties that change how an element is picked or handled, never what it paints. */
const unpainted = new Set([
  'canvas', 'group', 'parent', 'dirty', 'selectable', 'evented', 'hoverCursor', 'moveCursor', 'isMoving',
  'perPixelTargetFind', 'objectCaching', 'hasControls', 'hasBorders', 'lockMovementX', 'lockMovementY',
  'lockScalingX', 'lockScalingY', 'lockRotation', '__corner', 'excludeFromExport',
]);
/** A property write: the kept drawing notes where the element painted before it. */
export function notePaintedWrite(el: FabricObject, key: string, value: unknown) {
  const layer = layerOf(el.canvas);
  if (layer && !layer.placementKept && !unpainted.has(key) && (el as unknown as Record<string, unknown>)[key] !== value) {
    layer.touched(el, key);
  }
}

/** Draws `o` and its members without a cache bitmap of their own. */
export function noCache(o: FabricObject) {
  o.objectCaching = false;
  const members = (o as { _objects?: FabricObject[] })._objects;
  if (Array.isArray(members)) members.forEach(noCache);
}

/** Keeps the drawn scene of an interactive canvas as pixels; the engine's constructor calls it once. */
export function keepScenePixels(canvas: Canvas) {
  canvas.keptLayer ??= new SceneLayer(canvas);
}

/** The kept drawing of a canvas, if it has one. */
export function sceneLayer(canvas: Canvas): SceneLayer | undefined {
  return canvas.keptLayer;
}

export type { SceneLayer };
