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
import { FabricObject, type Canvas, type StaticCanvas, type TMat2D } from 'fabric';
import { replaceMember } from '../library/patch';
import { BoxIndex } from '../geom/boxIndex';
import { cornerBox, paintReach } from '../library/offscreen';
import { paintElements } from './fastPaint';
import { prepareViewWorkers } from './bands/bandPool';
import { DragLayers, around, blends, deviceAreas, isOverlay, leafCount, movedBy, overlap, paintClipped, paintOn, sceneBoxes, shifted, type KeptDrawing } from './dragLayers';
import { ViewMirror } from './bands/viewMirror';

/**
 * Quiet time after the last moved or scaled frame before the full-detail redraw starts: two
 * frames, so that a wheel turning one notch a frame does not start it between notches.
 */
export const REST_MS = 40;
/** Drawing time of one part of the redraw at rest before the part is rasterised and the page gets its turn. */
const PART_MS = 8;
/** Elements drawn between two looks at the clock (at least once a part). */
const PART_STEP = 32;
/** Below this many elements the redraw at rest takes a part or two on the page: handing it to workers saves nothing. */
const WORKERS_FROM = 300;
/** Most places changed since the last frame that are drawn again one by one. */
const MAX_DAMAGE_BOXES = 256;
/** From this many elements moved by one drag, its frames are drawn from bitmaps of what moves and what does not. */
const DRAG_LAYERS_FROM = 200;
/** Above this share of the area left to draw, a scaled frame is drawn in full instead. */
const MAX_FRESH_SHARE = 0.5;

interface Box { x0: number; y0: number; x1: number; y1: number }
/** A redraw at rest under way: what it was started for, and how far the page's parts have come. */
interface RestJob { generation: number; vpt: TMat2D; W: number; H: number; next: number; parts: number; workMs: number }
/**
 * How the last completed redraw at rest was made: on the page in parts (their count and drawing
 * time), or by workers in bands (handing the view over, the wait for the bands and the slowest
 * band's painting, then putting them on the bitmap).
 */
type RestDone =
  | { way: 'page'; parts: number; workMs: number }
  | { way: 'workers'; posted: number; bands: number; paint: number; put: number };
/** Fields of the canvas layer that it keeps to itself. */
interface Inner {
  nextRenderHandle: number; skipControlsDrawing: boolean; __cleanupTask?: () => void;
  _currentTransform: { action?: string; target?: FabricObject; actionPerformed?: boolean } | null;
}

declare module 'fabric' {
  interface Canvas {
    /** The kept drawing of its scene (see `keepScenePixels`). */
    keptLayer?: SceneLayer;
  }
}

/** The kept drawing of `canvas`, if it has one. */
export const layerOf = (canvas: StaticCanvas | undefined) => (canvas as Canvas | undefined)?.keptLayer;

class SceneLayer {
  /** Above zero while elements join or leave a multiple selection, keeping their scene placement. */
  placementKept = 0;
  /** The last full-detail drawing of the elements alone, in device pixels, and its view. */
  base = document.createElement('canvas');
  private spare = document.createElement('canvas');
  private baseVpt: TMat2D | null = null;
  /** Set by every render request that is not a view change: the bitmap no longer shows the scene. */
  stale = true;
  /** Whether the drawing layer, as last drawn, is the full-detail scene at the view it was drawn in. */
  exact = false;
  private viewRequest = false;
  /** Above zero while a change runs whose effects the layer follows element by element. */
  private tracking = 0;
  /** When the view last changed, or a gesture's elements: the gesture rests once they have not for `restMs`. */
  private lastViewChange = 0;
  private fromFrame = false;
  private restTimer = 0;
  /** Full redraws so far (read by tests and benches). */
  fullRedraws = 0;
  /** Quiet time before the full-detail redraw. */
  restMs = REST_MS;
  /** Elements changed since the last frame, with the box they were drawn in (null: not drawn yet). */
  private changed = new Map<FabricObject, Box | null>();
  /** Boxes of elements taken away since the last frame. */
  private gone: Box[] = [];
  /** Partial redraws so far. */
  partialRedraws = 0;
  /** Where the elements drawn in the last full redraw paint, for finding those that reach a strip. */
  private index: BoxIndex | null = null;
  /** The stack the index was made of, in its order. */
  private indexed: FabricObject[] = [];
  /**
   * Elements changed, or added on top, since the index was made: where the index has them (if
   * anywhere) is not where they paint now. Removals and changes of order drop the index.
   */
  private sinceIndex = new Set<FabricObject>();
  /** Elements added on top of the stack since the index was made. */
  private addedSinceIndex = new Set<FabricObject>();
  /** Whether the kept bitmap is the full-detail scene at the view it was drawn in. */
  private baseExact = false;
  /** Counts every change that may alter what a redraw shows: a redraw at rest started before one is dropped. */
  private generation = 0;
  /** Counts every change that may alter what an element paints: the workers' records are of one count. */
  private elementsVersion = 0;
  /** The elements' draw records as the band workers hold them. */
  private mirror = new ViewMirror();
  /** The list the last frame drew. */
  private lastObjects: FabricObject[] = [];
  /** The full-detail redraw at rest under way, drawn in parts on the spare bitmap. */
  private job: RestJob | null = null;
  private partQueued = false;
  /**
   * Gives the page its turn before the next part: a message, which unlike a timer is not held
   * back to a minimum wait. The channel lives as long as the redraw: an open one is never freed.
   */
  private turns: MessageChannel | null = null;
  /** Redraws at rest dropped on the way, and the parts and drawing time of the last one completed (read by benches). */
  restsDropped = 0;
  lastRest: RestDone = { way: 'page', parts: 0, workMs: 0 };
  /** The size of a part of the redraw at rest: drawing time, and elements between looks at the clock. */
  partMs = PART_MS;
  partStep = PART_STEP;
  /** From this many elements the redraw at rest is painted in bands by workers where they can. */
  workersFrom = WORKERS_FROM;
  /** From this many elements moved, a drag is drawn from the bitmaps of `DragLayers`. */
  dragLayersFrom = DRAG_LAYERS_FROM;
  /** The bitmaps of the drag under way, if it is drawn from them. */
  private drag: DragLayers | null = null;
  /** The drag's move (scene units) as the kept bitmap shows it. */
  private dragShown: [number, number] | null = null;
  /** Whether the last drag frame showed the moving elements resampled (a snap by part of a pixel). */
  private dragResampled = false;
  /** Set when a drag held still shows them resampled: the next frame draws them again where they are. */
  private dragSettle = false;
  /** Where the last drag frame drew the guides over it (scene units), and whether guides came or went since. */
  private overlayDrawn: Box[] = [];
  private overlayChanged = false;
  /** Frames of drags drawn from their bitmaps so far (read by tests and benches). */
  dragFrames = 0;
  /** Of those, frames where the moving elements were drawn again at a snap by a part of a pixel. */
  dragRedraws = 0;
  /** And frames that showed them resampled at such a snap. */
  dragResampledFrames = 0;

  constructor(readonly canvas: Canvas) {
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

  private markStale() {
    this.stale = true;
    this.generation++;
    this.elementsVersion++;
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

  /** Whether a redraw is requested and not yet run. */
  pending(): boolean {
    return Boolean((this.canvas as unknown as Inner).nextRenderHandle);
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

  private dropDamage(): Box[] {
    this.changed.clear();
    this.gone = [];
    return [];
  }

  /** The boxes (scene units) of what changed since the last frame; the records start again. */
  private takeDamage(): Box[] {
    const out = this.gone;
    for (const [o, before] of this.changed) {
      if (before) out.push(before);
      out.push(paintedBox(o));
    }
    this.changed.clear();
    this.gone = [];
    return out;
  }

  /** Draws the kept bitmap again where the boxes (scene units) lie. */
  private redrawAreas(objects: FabricObject[], boxes: Box[], W: number, H: number) {
    const areas = deviceAreas(boxes, this.canvas.viewportTransform, this.canvas.getRetinaScaling(), W, H);
    this.drawIn(this.base.getContext('2d')!, objects, areas, true);
    this.partialRedraws++;
  }

  /**
   * Draws the frame of a drag of many elements from the drag's bitmaps onto the kept bitmap;
   * false when this frame is no such frame, and the bitmaps, if any, are let go.
   */
  private dragFrame(objects: FabricObject[], W: number, H: number, sized: boolean): boolean {
    const t = (this.canvas as unknown as Inner)._currentTransform;
    const target = t && t.action === 'drag' && t.actionPerformed ? t.target : undefined;
    const v = this.canvas.viewportTransform;
    const r = this.canvas.getRetinaScaling();
    if (this.drag && !target) this.dragEnded(v, W, H, sized);
    if (this.drag && (!target || this.stale || !sized || !this.drag.holds(target, v, W, H))) this.endDrag();
    if (!target || this.stale || !sized || !this.baseVpt || !v.every((x, i) => x === this.baseVpt![i])) return false;
    let d = this.drag;
    const fresh: Box[] = [];
    if (!d) {
      if (v[1] || v[2] || !target.canvas || movedBy(target).reduce((n, o) => n + leafCount(o), 0) < this.dragLayersFrom || objects.some(blends)) return false;
      d = this.drag = new DragLayers(target, objects, [...v] as TMat2D, W, H, r, this.keptDrawing(target, W, H));
      this.dropDamage();
      this.dragShown = null;
    } else {
      // What changed besides the move (guides, connectors) is drawn again on the bitmaps of what does not move.
      for (const [o, before] of this.changed) {
        if (o === d.target) continue;
        d.stillChanged(o);
        if (before) fresh.push(before);
        fresh.push(paintedBox(o));
      }
      fresh.push(...this.gone);
      this.dropDamage();
      const [dx, dy] = d.offset();
      const shown = this.dragShown;
      // Nothing moved: what the kept bitmap shows stands (it may be a redraw at rest made since).
      if (!fresh.length && shown && shown[0] === dx && shown[1] === dy && !this.overlayChanged && !(this.dragSettle && this.dragResampled)) {
        this.dragSettle = false;
        this.exact = this.baseExact;
        return true;
      }
      if (fresh.length) this.followStill(d, objects, deviceAreas(fresh, v, r, W, H), dx, dy);
    }
    this.composeDrag(d, objects, W, H, this.dragSettle);
    this.dragSettle = false;
    this.exact = false;
    this.baseExact = false;
    this.lastViewChange = performance.now();
    this.restSoon(this.restMs, false);
    this.dragFrames++;
    return true;
  }

  /** The kept bitmap as the last frame showed the scene, for a drag of `target` to start from; none when it does not show the scene. */
  private keptDrawing(target: FabricObject, W: number, H: number): KeptDrawing | undefined {
    const was = this.changed.get(target);
    if (!was || this.stale) return undefined;
    const now = paintedBox(target);
    const v = this.canvas.viewportTransform;
    const r = this.canvas.getRetinaScaling();
    const changed: Box[] = [...this.gone];
    for (const [o, before] of this.changed) {
      if (o === target) continue;
      if (before) changed.push(before);
      changed.push(paintedBox(o));
    }
    // Guides it shows are drawn over the frames instead.
    for (const o of this.canvas.getObjects()) if (isOverlay(o)) changed.push(paintedBox(o));
    return { bitmap: this.base, back: [was.x0 - now.x0, was.y0 - now.y0], changed: deviceAreas(changed, v, r, W, H) };
  }

  /** Draws the elements that do not move again on their bitmaps where `areas` (device pixels) lie. */
  private followStill(d: DragLayers, objects: FabricObject[], areas: Box[], dx: number, dy: number) {
    if (!areas.length) return;
    const v = this.canvas.viewportTransform;
    const r = this.canvas.getRetinaScaling();
    const list = d.elementsIn(objects, sceneBoxes(areas, v, r), dx, dy, 2 / (v[0] * r)).filter((o) => !d.movingSet.has(o));
    const below = list.filter((o) => d.isBelow(o));
    const above = list.filter((o) => !d.isBelow(o));
    for (const [bitmap, drawn] of [[d.below, below], [d.above, above]] as const) this.paintClipped(bitmap.getContext('2d')!, drawn, areas);
  }

  /**
   * The drag's frame on the kept bitmap: what does not move below, what moves shifted by the
   * move, the rest above; then, from the elements in stack order, where that order is not the
   * stack's and where moving elements came in from past the view's edge.
   */
  private composeDrag(d: DragLayers, objects: FabricObject[], W: number, H: number, exact = false) {
    const v = this.canvas.viewportTransform;
    const r = this.canvas.getRetinaScaling();
    const [dx, dy] = d.offset();
    const redrawn = d.redrawn;
    const { bitmap, ox, oy, resampled } = d.movingShift(dx, dy, r, exact);
    this.dragRedraws += d.redrawn - redrawn;
    if (resampled) this.dragResampledFrames++;
    const ctx = this.base.getContext('2d')!;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, W, H);
    ctx.drawImage(d.below, 0, 0);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'low';
    ctx.drawImage(bitmap, ox, oy);
    ctx.drawImage(d.above, 0, 0);
    ctx.restore();
    const now = shifted(d.movingBounds, dx, dy);
    let areas = deviceAreas(d.misordered(dx, dy, 2 / (v[0] * r)), v, r, W, H);
    const reached = deviceAreas([now], v, r, W, H)[0];
    if (reached) {
      // Pixels the resampled bitmap covers only in part are drawn again too.
      for (const strip of uncovered({ x0: Math.ceil(ox), y0: Math.ceil(oy), x1: Math.floor(ox + W), y1: Math.floor(oy + H) }, W, H)) {
        const met = overlap(strip, reached);
        if (met && met.x1 > met.x0 && met.y1 > met.y0) areas.push(met);
      }
    }
    if (areas.length > MAX_DAMAGE_BOXES) areas = [around(areas)!];
    if (areas.length) this.paintClipped(ctx, d.elementsIn(objects, sceneBoxes(areas, v, r), dx, dy, 2 / (v[0] * r)), areas);
    const overlay = objects.filter(isOverlay);
    if (overlay.length) paintOn(this.base, overlay, v, r);
    this.overlayDrawn = overlay.map((o) => paintedBox(o));
    this.overlayChanged = false;
    this.dragShown = [dx, dy];
    this.dragResampled = resampled;
  }

  /** Paints `list` at the current view on `ctx`, cleared and clipped to `areas` (device pixels). */
  private paintClipped(ctx: CanvasRenderingContext2D, list: FabricObject[], areas: Box[]) {
    paintClipped(ctx, list, areas, this.canvas.viewportTransform, this.canvas.getRetinaScaling());
  }

  /**
   * A drag let go of where its last frame showed it: the writes of its release that were put
   * back (the history's reading of the members' scene placement) leave the kept bitmap as it
   * is. Other changes are still drawn again where they were made.
   */
  private dragEnded(v: TMat2D, W: number, H: number, sized: boolean) {
    const d = this.drag!;
    const shown = this.dragShown;
    const [dx, dy] = d.offset();
    if (!this.stale && sized && shown && shown[0] === dx && shown[1] === dy && d.holds(d.target, v, W, H)) this.changed.delete(d.target);
  }

  /** Marks the drag's bitmaps as no longer showing what it moves. */
  private spoilDrag() {
    if (this.drag) this.drag.spoilt = true;
  }

  private endDrag() {
    this.drag?.free();
    this.drag = null;
    this.dragShown = null;
    this.dragResampled = false;
    this.dragSettle = false;
    // The guides drawn over the last frame give way to those on the canvas now, drawn in place.
    this.gone.push(...this.overlayDrawn);
    this.overlayDrawn = [];
    this.overlayChanged = false;
    for (const o of this.canvas.getObjects()) if (isOverlay(o) && !this.changed.has(o)) this.changed.set(o, null);
  }

  private drawFull(objects: FabricObject[], W: number, H: number) {
    if (this.base.width !== W || this.base.height !== H) {
      this.base.width = W;
      this.base.height = H;
    }
    const ctx = this.base.getContext('2d')!;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, W, H);
    this.drawIn(ctx, objects, [{ x0: 0, y0: 0, x1: W, y1: H }], false);
    this.makeIndex(objects);
    this.baseVpt = [...this.canvas.viewportTransform] as TMat2D;
    this.stale = false;
    this.exact = true;
    this.baseExact = true;
    this.fullRedraws++;
    this.dropJob();
    window.clearTimeout(this.restTimer);
  }

  /** The spare bitmap at the drawing area's size, cleared, with its context at device pixels. */
  private clearedSpare(W: number, H: number) {
    const next = this.spare;
    if (next.width !== W || next.height !== H) {
      next.width = W;
      next.height = H;
    }
    const ctx = next.getContext('2d')!;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, W, H);
    return ctx;
  }

  /** Moves the kept bitmap by whole device pixels and draws the strips that came into view. */
  private shiftBase(objects: FabricObject[], dx: number, dy: number, W: number, H: number) {
    const ctx = this.clearedSpare(W, H);
    const next = this.spare;
    ctx.drawImage(this.base, dx, dy);
    this.spare = this.base;
    this.base = next;
    this.baseVpt = [...this.canvas.viewportTransform] as TMat2D;
    this.baseExact = false;
    this.drawIn(ctx, objects, uncovered({ x0: dx, y0: dy, x1: dx + W, y1: dy + H }, W, H), true);
  }

  /**
   * Shows the kept bitmap scaled by `s` and moved by (dx, dy) device pixels, drawing in full
   * detail what it does not cover. False when that would be most of the area.
   */
  private drawScaled(ctx: CanvasRenderingContext2D, objects: FabricObject[], s: number, W: number, H: number) {
    const r = this.canvas.getRetinaScaling();
    const v = this.canvas.viewportTransform;
    const b = this.baseVpt!;
    const dx = (v[4] - b[4] * s) * r;
    const dy = (v[5] - b[5] * s) * r;
    const fresh = uncovered({ x0: dx, y0: dy, x1: dx + W * s, y1: dy + H * s }, W, H);
    const area = fresh.reduce((a, r) => a + (r.x1 - r.x0) * (r.y1 - r.y0), 0);
    if (area > MAX_FRESH_SHARE * W * H) return false;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    // Nearest pixels: smoothing the scaled bitmap costs three times as much, more than a frame
    // leaves at this size, and full detail follows once the gesture rests.
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(this.base, dx, dy, W * s, H * s);
    ctx.restore();
    if (fresh.length) this.drawIn(ctx, objects, fresh, true);
    return true;
  }

  /**
   * The view's move from the kept bitmap's view in whole device pixels, at the same scale; null
   * when it is not one.
   */
  private wholeShift(): [number, number] | null {
    const v = this.canvas.viewportTransform;
    const b = this.baseVpt;
    if (!b || v[0] !== b[0] || v[1] !== b[1] || v[2] !== b[2] || v[3] !== b[3]) return null;
    const r = this.canvas.getRetinaScaling();
    const dx = (v[4] - b[4]) * r;
    const dy = (v[5] - b[5]) * r;
    const whole = (n: number) => Math.abs(n - Math.round(n)) < 1e-6;
    return whole(dx) && whole(dy) ? [Math.round(dx), Math.round(dy)] : null;
  }

  /** The elements that may touch `areas` (device pixels) at the current view. */
  private elementsIn(objects: FabricObject[], areas: Box[]): FabricObject[] {
    if (!areas.length) return [];
    const r = this.canvas.getRetinaScaling();
    const v = this.canvas.viewportTransform;
    const z = v[0] * r;
    // The areas in scene units, to pick the elements that can reach them.
    const boxes = sceneBoxes(areas, v, r);
    const index = this.index;
    if (!index) return objects.filter((o) => mayTouch(o, boxes, 2 / z));
    const pad = 4 / z;
    const since = this.sinceIndex;
    const indexed = this.indexed;
    const added = this.addedSinceIndex;
    // In stack order: the index's answers at their places, those changed since at theirs, and
    // those added on top since above them all, as they lie in the stack.
    const found: [number, FabricObject][] = [];
    const test = (o: FabricObject, at: number) => {
      if (at >= 0 && mayTouch(o, boxes, 2 / z)) found.push([at, o]);
    };
    // A changed element neither indexed nor added is no element of the stack: a multiple
    // selection. Its members lie where it placed them, not where the index has them: those that
    // reach the areas now are drawn, at their places in the stack.
    let moved: Set<FabricObject> | null = null;
    for (const o of since) {
      if (added.has(o)) continue;
      const at = indexed.indexOf(o);
      const members = (o as { _objects?: FabricObject[] })._objects;
      if (at >= 0 || !Array.isArray(members)) {
        test(o, at);
        continue;
      }
      moved ??= new Set();
      for (const k of members) moved.add(k);
    }
    for (const k of index.query(boxes.map((b) => ({ x0: b.x0 - pad, y0: b.y0 - pad, x1: b.x1 + pad, y1: b.y1 + pad })))) {
      if (!since.has(indexed[k]) && !moved?.has(indexed[k])) found.push([k, indexed[k]]);
    }
    if (moved) for (let i = 0; i < indexed.length; i++) if (moved.has(indexed[i]) && !since.has(indexed[i])) test(indexed[i], i);
    for (const o of added) {
      const at = objects.lastIndexOf(o);
      if (at >= 0) test(o, indexed.length + at);
    }
    return found.sort((a, b) => a[0] - b[0]).map(([, o]) => o);
  }

  private dropIndex() {
    this.index = null;
    // Nor does it keep the elements: those of a scene taken away are freed with it.
    this.indexed = [];
    this.sinceIndex.clear();
    this.addedSinceIndex.clear();
  }

  /** Indexes where the elements of `objects` paint, as they stand. */
  private makeIndex(objects: FabricObject[]) {
    const cell = 64 / (this.canvas.getZoom() * this.canvas.getRetinaScaling());
    this.index = new BoxIndex(objects.map(reachBox), cell);
    this.indexed = objects.slice();
    this.sinceIndex.clear();
    this.addedSinceIndex.clear();
  }

  /** Draws the elements that may touch `areas` (device pixels) at the current view, clipped to them. */
  private drawIn(ctx: CanvasRenderingContext2D, objects: FabricObject[], areas: Box[], clip: boolean) {
    if (!areas.length) return;
    if (clip) {
      this.paintClipped(ctx, this.elementsIn(objects, areas), areas);
      return;
    }
    const r = this.canvas.getRetinaScaling();
    const v = this.canvas.viewportTransform;
    ctx.save();
    ctx.setTransform(r, 0, 0, r, 0, 0);
    ctx.transform(v[0], v[1], v[2], v[3], v[4], v[5]);
    paintElements(ctx, objects);
    ctx.restore();
  }

  /** Redraws the view in full detail once it has been quiet for `restMs`. */
  restSoon(wait = this.restMs, prepare = true) {
    window.clearTimeout(this.restTimer);
    if (prepare && this.lastObjects.length >= this.workersFrom) this.prepareWorkers();
    this.restTimer = window.setTimeout(() => {
      // A slow frame is no rest: the gesture may still be under way. Nor is a drag drawn from
      // its bitmaps held still: it rests once let go.
      const quiet = performance.now() - this.lastViewChange;
      if (this.drag && (this.canvas as unknown as Inner)._currentTransform) {
        if (this.dragResampled && !this.pending() && quiet >= this.restMs) {
          this.dragSettle = true;
          this.canvas.requestRenderAll();
        }
        this.restSoon(this.restMs, prepare);
      }
      else if (this.pending() || quiet < this.restMs) this.restSoon(Math.max(1, this.restMs - quiet), prepare);
      else this.restInParts();
    }, wait);
  }

  /** Starts the band workers and has them hold the elements' records, unless they do. */
  prepareWorkers() {
    prepareViewWorkers();
    this.mirror.prepare(this.lastObjects, this.elementsVersion, () => this.elementsVersion);
  }

  /** Whether the band workers hold the records of the elements as they are now. */
  workersHold(): boolean {
    return this.mirror.holds(this.lastObjects, this.elementsVersion);
  }

  /** Redraws the view in full detail at the next frame, unless it is already. */
  restNow() {
    window.clearTimeout(this.restTimer);
    this.dropJob();
    if (this.exact) return;
    this.markStale();
    this.canvas.requestRenderAll();
  }

  /**
   * Redraws the view in full detail on the spare bitmap, a part at a time with the page's turn
   * between parts, and shows it once complete. Any change on the way (the view, an element,
   * the size) drops it: a gesture that goes on is held up by one part at most, and its own
   * frames arm the next rest. Drawn in order on one bitmap, the parts paint what one pass does.
   */
  private restInParts() {
    this.dropJob();
    if (this.canvas.destroyed) return;
    const lower = this.canvas.getElement();
    if (this.exact || this.stale || !lower.width || !lower.height) return;
    const W = lower.width;
    const H = lower.height;
    const job: RestJob = { generation: this.generation, vpt: [...this.canvas.viewportTransform] as TMat2D, W, H, next: 0, parts: 0, workMs: 0 };
    this.job = job;
    if (this.lastObjects.length >= this.workersFrom && this.workersHold()) {
      void this.restInWorkers(job);
      return;
    }
    this.clearedSpare(W, H);
    this.scheduleJob();
  }

  /** Whether what the job was started for still holds: nothing changed, nothing drew, the size and the view are the same. */
  private holds(job: RestJob): boolean {
    if (this.job !== job) return false;
    const lower = this.canvas.getElement();
    const v = this.canvas.viewportTransform;
    return !this.canvas.destroyed && job.generation === this.generation && !this.stale && lower.width === job.W && lower.height === job.H
      && v.every((x, i) => x === job.vpt[i]);
  }

  /**
   * The redraw at rest painted in bands by the workers, with the transform the page's own
   * parts draw with; put together on the spare bitmap at whole rows, unscaled, and shown as
   * the parts' drawing would be. An answer that comes after any change is thrown away; where
   * the workers cannot paint the view, the page draws it in parts.
   */
  private async restInWorkers(job: RestJob) {
    const r = this.canvas.getRetinaScaling();
    const view = job.vpt.map((x) => x * r);
    const bands = await this.mirror.paint(this.lastObjects, this.elementsVersion, view, job.W, job.H);
    if (!this.holds(job)) {
      if (bands) for (const b of bands) b.bitmap.close();
      if (this.job === job) this.dropJob();
      return;
    }
    if (!bands) {
      this.clearedSpare(job.W, job.H);
      this.scheduleJob();
      return;
    }
    const start = performance.now();
    const ctx = this.clearedSpare(job.W, job.H);
    for (const b of bands) {
      ctx.drawImage(b.bitmap, 0, b.top);
      b.bitmap.close();
    }
    const split = this.mirror.lastSplit;
    this.endJob();
    this.lastRest = { way: 'workers', posted: split?.posted ?? 0, bands: split?.bands ?? 0, paint: split?.paint ?? 0, put: performance.now() - start };
    this.adopt(this.spare, job.vpt);
  }

  private scheduleJob() {
    if (!this.turns) {
      this.turns = new MessageChannel();
      this.turns.port1.onmessage = () => this.drawPart();
    }
    this.partQueued = true;
    this.turns.port2.postMessage(0);
  }

  private endJob() {
    this.job = null;
    this.partQueued = false;
    if (this.turns) {
      this.turns.port1.close();
      this.turns.port2.close();
      this.turns = null;
    }
  }

  private dropJob() {
    if (this.job) this.restsDropped++;
    this.endJob();
  }

  private drawPart() {
    const job = this.job;
    if (!job || !this.partQueued) return;
    this.partQueued = false;
    if (this.canvas.destroyed) {
      this.dropJob();
      return;
    }
    if (!this.holds(job)) {
      this.dropJob();
      return;
    }
    const v = this.canvas.viewportTransform;
    const objects = this.lastObjects;
    const ctx = this.spare.getContext('2d')!;
    const r = this.canvas.getRetinaScaling();
    const start = performance.now();
    ctx.save();
    ctx.setTransform(r, 0, 0, r, 0, 0);
    ctx.transform(v[0], v[1], v[2], v[3], v[4], v[5]);
    do {
      const to = Math.min(objects.length, job.next + this.partStep);
      paintElements(ctx, objects, job.next, to);
      job.next = to;
    } while (job.next < objects.length && performance.now() - start < this.partMs);
    ctx.restore();
    // Rasterised now, within this part, rather than all at once when the bitmap is shown.
    ctx.getImageData(0, 0, 1, 1);
    job.parts++;
    job.workMs += performance.now() - start;
    if (job.next < objects.length) {
      this.scheduleJob();
      return;
    }
    this.endJob();
    this.lastRest = { way: 'page', parts: job.parts, workMs: job.workMs };
    this.adopt(this.spare, job.vpt);
  }

  /** Takes a complete full-detail drawing of the current view as the kept bitmap and shows it. */
  private adopt(drawn: HTMLCanvasElement, vpt: TMat2D) {
    this.spare = this.base;
    this.base = drawn;
    this.baseVpt = vpt;
    this.baseExact = true;
    if (!this.index || this.sinceIndex.size || this.addedSinceIndex.size) this.makeIndex(this.lastObjects);
    this.fullRedraws++;
    this.viewRequest = true;
    try {
      this.canvas.requestRenderAll();
    } finally {
      this.viewRequest = false;
    }
  }
}

/** The parts of the area 0..W x 0..H outside `inner`, as at most four boxes. */
export function uncovered(inner: Box, W: number, H: number): Box[] {
  const x0 = Math.max(0, Math.min(W, Math.floor(inner.x0)));
  const y0 = Math.max(0, Math.min(H, Math.floor(inner.y0)));
  const x1 = Math.max(x0, Math.min(W, Math.ceil(inner.x1)));
  const y1 = Math.max(y0, Math.min(H, Math.ceil(inner.y1)));
  const out: Box[] = [];
  if (y0 > 0) out.push({ x0: 0, y0: 0, x1: W, y1: y0 });
  if (y1 < H) out.push({ x0: 0, y0: y1, x1: W, y1: H });
  if (x0 > 0 && y1 > y0) out.push({ x0: 0, y0, x1: x0, y1 });
  if (x1 < W && y1 > y0) out.push({ x0: x1, y0, x1: W, y1 });
  return out;
}

/** The box (scene units) an element may paint in, edge smoothing aside. */
function reachBox(o: FabricObject): Box {
  const c = cornerBox(o);
  const m = paintReach(o, 0);
  return { x0: c.x0 - m, y0: c.y0 - m, x1: c.x1 + m, y1: c.y1 + m };
}

const touchBox: Box = { x0: 0, y0: 0, x1: 0, y1: 0 };

/** Whether what an element paints may reach one of the boxes (scene units). */
function mayTouch(o: FabricObject, boxes: Box[], edge: number): boolean {
  if (!o.aCoords) return true;
  const c = cornerBox(o, touchBox);
  const m = paintReach(o, edge);
  for (const b of boxes) {
    if (c.x1 + m >= b.x0 && c.x0 - m <= b.x1 && c.y1 + m >= b.y0 && c.y0 - m <= b.y1) return true;
  }
  return false;
}

/** The box (scene units) that a top-level element paints in, from its placement as it stands. */
function paintedBox(o: FabricObject): Box {
  const c = o.calcACoords();
  const zoom = o.canvas?.getZoom() || 1;
  let m = paintReach(o, 2 / zoom);
  const members = (o as { _objects?: FabricObject[] })._objects;
  if (Array.isArray(members)) for (const k of members) m = Math.max(m, paintReach(k, 2 / zoom) * Math.max(Math.abs(o.scaleX), Math.abs(o.scaleY)));
  return {
    x0: Math.min(c.tl.x, c.tr.x, c.bl.x, c.br.x) - m,
    y0: Math.min(c.tl.y, c.tr.y, c.bl.y, c.br.y) - m,
    x1: Math.max(c.tl.x, c.tr.x, c.bl.x, c.br.x) + m,
    y1: Math.max(c.tl.y, c.tr.y, c.bl.y, c.br.y) + m,
  };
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
