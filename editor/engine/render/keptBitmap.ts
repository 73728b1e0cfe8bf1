// The state of the kept scene drawing, and its bitmap work: the full redraw, the strips a pan
// brings into view, the scaled view of a zoom, the places a change touched, and the index of
// where the elements of the last full redraw paint. The redraw at rest (restRedraw.ts), the
// frames of a drag (dragFrames.ts) and the canvas's render sequence (sceneLayer.ts) build on it.
import type { Canvas, FabricObject, TMat2D } from 'fabric';
import { BoxIndex } from '../geom/boxIndex';
import { paintElements } from './fastPaint';
import { deviceAreas, paintClipped, sceneBoxes, type DragLayers } from './dragLayers';
import type { ViewMirror } from './bands/viewMirror';
import { mayTouch, paintedBox, reachBox, uncovered, type Box } from './paintBoxes';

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
export const MAX_DAMAGE_BOXES = 256;
/** From this many elements moved by one drag, its frames are drawn from bitmaps of what moves and what does not. */
const DRAG_LAYERS_FROM = 200;
/** Above this share of the area left to draw, a scaled frame is drawn in full instead. */
const MAX_FRESH_SHARE = 0.5;

/** A redraw at rest under way: what it was started for, and how far the page's parts have come. */
export interface RestJob { generation: number; vpt: TMat2D; W: number; H: number; next: number; parts: number; workMs: number }
/**
 * How the last completed redraw at rest was made: on the page in parts (their count and drawing
 * time), or by workers in bands (handing the view over, the wait for the bands and the slowest
 * band's painting, then putting them on the bitmap).
 */
export type RestDone =
  | { way: 'page'; parts: number; workMs: number }
  | { way: 'workers'; posted: number; bands: number; paint: number; put: number };
/** Fields of the canvas layer that it keeps to itself. */
export interface Inner {
  nextRenderHandle: number; skipControlsDrawing: boolean; __cleanupTask?: () => void;
  _currentTransform: { action?: string; target?: FabricObject; actionPerformed?: boolean } | null;
}

export abstract class KeptBitmap {
  /** Above zero while elements join or leave a multiple selection, keeping their scene placement. */
  placementKept = 0;
  /** The last full-detail drawing of the elements alone, in device pixels, and its view. */
  base = document.createElement('canvas');
  protected spare = document.createElement('canvas');
  protected baseVpt: TMat2D | null = null;
  /** Set by every render request that is not a view change: the bitmap no longer shows the scene. */
  stale = true;
  /** Whether the drawing layer, as last drawn, is the full-detail scene at the view it was drawn in. */
  exact = false;
  protected viewRequest = false;
  /** Above zero while a change runs whose effects the layer follows element by element. */
  protected tracking = 0;
  /** When the view last changed, or a gesture's elements: the gesture rests once they have not for `restMs`. */
  protected lastViewChange = 0;
  protected fromFrame = false;
  protected restTimer = 0;
  /** Full redraws so far (read by tests and benches). */
  fullRedraws = 0;
  /** Quiet time before the full-detail redraw. */
  restMs = REST_MS;
  /** Elements changed since the last frame, with the box they were drawn in (null: not drawn yet). */
  protected changed = new Map<FabricObject, Box | null>();
  /** Boxes of elements taken away since the last frame. */
  protected gone: Box[] = [];
  /** Partial redraws so far. */
  partialRedraws = 0;
  /** Where the elements drawn in the last full redraw paint, for finding those that reach a strip. */
  protected index: BoxIndex | null = null;
  /** The stack the index was made of, in its order. */
  protected indexed: FabricObject[] = [];
  /**
   * Elements changed, or added on top, since the index was made: where the index has them (if
   * anywhere) is not where they paint now. Removals and changes of order drop the index.
   */
  protected sinceIndex = new Set<FabricObject>();
  /** Elements added on top of the stack since the index was made. */
  protected addedSinceIndex = new Set<FabricObject>();
  /** Whether the kept bitmap is the full-detail scene at the view it was drawn in. */
  protected baseExact = false;
  /** Counts every change that may alter what a redraw shows: a redraw at rest started before one is dropped. */
  protected generation = 0;
  /** Counts every change that may alter what an element paints: the workers' records are of one count. */
  protected elementsVersion = 0;
  /** The list the last frame drew. */
  protected lastObjects: FabricObject[] = [];
  /** The full-detail redraw at rest under way, drawn in parts on the spare bitmap. */
  protected job: RestJob | null = null;
  protected partQueued = false;
  /**
   * Gives the page its turn before the next part: a message, which unlike a timer is not held
   * back to a minimum wait. The channel lives as long as the redraw: an open one is never freed.
   */
  protected turns: MessageChannel | null = null;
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
  protected drag: DragLayers | null = null;
  /** The drag's move (scene units) as the kept bitmap shows it. */
  protected dragShown: [number, number] | null = null;
  /** Whether the last drag frame showed the moving elements resampled (a snap by part of a pixel). */
  protected dragResampled = false;
  /** Set when a drag held still shows them resampled: the next frame draws them again where they are. */
  protected dragSettle = false;
  /** Where the last drag frame drew the guides over it (scene units), and whether guides came or went since. */
  protected overlayDrawn: Box[] = [];
  protected overlayChanged = false;
  /** Frames of drags drawn from their bitmaps so far (read by tests and benches). */
  dragFrames = 0;
  /** Of those, frames where the moving elements were drawn again at a snap by a part of a pixel. */
  dragRedraws = 0;
  /** And frames that showed them resampled at such a snap. */
  dragResampledFrames = 0;

  /** `mirror`: the elements' draw records as the band workers hold them. */
  constructor(readonly canvas: Canvas, protected mirror: ViewMirror) {}

  /** Drops the redraw at rest under way, if any. */
  protected abstract dropJob(): void;

  protected markStale() {
    this.stale = true;
    this.generation++;
    this.elementsVersion++;
  }

  /** Whether a redraw is requested and not yet run. */
  pending(): boolean {
    return Boolean((this.canvas as unknown as Inner).nextRenderHandle);
  }

  protected dropDamage(): Box[] {
    this.changed.clear();
    this.gone = [];
    return [];
  }

  /** The boxes (scene units) of what changed since the last frame; the records start again. */
  protected takeDamage(): Box[] {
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
  protected redrawAreas(objects: FabricObject[], boxes: Box[], W: number, H: number) {
    const areas = deviceAreas(boxes, this.canvas.viewportTransform, this.canvas.getRetinaScaling(), W, H);
    this.drawIn(this.base.getContext('2d')!, objects, areas, true);
    this.partialRedraws++;
  }

  /** Paints `list` at the current view on `ctx`, cleared and clipped to `areas` (device pixels). */
  protected paintClipped(ctx: CanvasRenderingContext2D, list: FabricObject[], areas: Box[]) {
    paintClipped(ctx, list, areas, this.canvas.viewportTransform, this.canvas.getRetinaScaling());
  }

  protected drawFull(objects: FabricObject[], W: number, H: number) {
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
  protected clearedSpare(W: number, H: number) {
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
  protected shiftBase(objects: FabricObject[], dx: number, dy: number, W: number, H: number) {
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
  protected drawScaled(ctx: CanvasRenderingContext2D, objects: FabricObject[], s: number, W: number, H: number) {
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
  protected wholeShift(): [number, number] | null {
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
  protected elementsIn(objects: FabricObject[], areas: Box[]): FabricObject[] {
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

  protected dropIndex() {
    this.index = null;
    // Nor does it keep the elements: those of a scene taken away are freed with it.
    this.indexed = [];
    this.sinceIndex.clear();
    this.addedSinceIndex.clear();
  }

  /** Indexes where the elements of `objects` paint, as they stand. */
  protected makeIndex(objects: FabricObject[]) {
    const cell = 64 / (this.canvas.getZoom() * this.canvas.getRetinaScaling());
    this.index = new BoxIndex(objects.map(reachBox), cell);
    this.indexed = objects.slice();
    this.sinceIndex.clear();
    this.addedSinceIndex.clear();
  }

  /** Draws the elements that may touch `areas` (device pixels) at the current view, clipped to them. */
  protected drawIn(ctx: CanvasRenderingContext2D, objects: FabricObject[], areas: Box[], clip: boolean) {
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
}
