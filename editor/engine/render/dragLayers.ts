// A drag of many elements at once, drawn from three bitmaps made when it starts: the elements
// below every moving one, the moving ones, and the rest (those above the lowest moving one).
// Each frame shows the first, the second moved by the drag and the third; that is the scene
// except where a moving element meets one of the rest that lies below it in the stack, which
// the caller draws again there from the elements, in stack order.
import { ActiveSelection, FabricObject, type TMat2D } from 'fabric';
import { BoxIndex, type Box } from '../geom/boxIndex';
import { cornerBox, paintReach } from '../library/offscreen';
import { paintElements } from './fastPaint';

/** The transform values of the dragged element that a pure move leaves as they are. */
const shapeKeys = ['scaleX', 'scaleY', 'angle', 'skewX', 'skewY', 'flipX', 'flipY', 'width', 'height', 'opacity', 'visible'] as const;

/** The elements a drag of `target` moves: a multiple selection's members as they lie in the stack, else the element itself. */
export function movedBy(target: FabricObject): FabricObject[] {
  return target instanceof ActiveSelection ? target.getObjects() : [target];
}

/** The drawn elements within `o`, itself included when it draws on its own. */
export function leafCount(o: FabricObject): number {
  const members = (o as { _objects?: FabricObject[] })._objects;
  if (!Array.isArray(members)) return 1;
  let n = 0;
  for (const k of members) n += leafCount(k);
  return n;
}

/** Whether an element, or one within it, paints with a blend other than plain cover: its look depends on what lies below. */
export function blends(o: FabricObject): boolean {
  if (o.globalCompositeOperation && o.globalCompositeOperation !== 'source-over') return true;
  const members = (o as { _objects?: FabricObject[] })._objects;
  return Array.isArray(members) && members.some(blends);
}

/** `b` moved by (dx, dy). */
export function shifted(b: Box, dx: number, dy: number): Box {
  return { x0: b.x0 + dx, y0: b.y0 + dy, x1: b.x1 + dx, y1: b.y1 + dy };
}

/** Where two boxes overlap, or null. */
export function overlap(a: Box, b: Box): Box | null {
  const x0 = Math.max(a.x0, b.x0);
  const y0 = Math.max(a.y0, b.y0);
  const x1 = Math.min(a.x1, b.x1);
  const y1 = Math.min(a.y1, b.y1);
  return x1 >= x0 && y1 >= y0 ? { x0, y0, x1, y1 } : null;
}

/** The box holding all of `boxes`, or null for none. */
export function around(boxes: readonly Box[]): Box | null {
  if (!boxes.length) return null;
  const out = { ...boxes[0] };
  for (const b of boxes) {
    out.x0 = Math.min(out.x0, b.x0);
    out.y0 = Math.min(out.y0, b.y0);
    out.x1 = Math.max(out.x1, b.x1);
    out.y1 = Math.max(out.y1, b.y1);
  }
  return out;
}

/** The box (scene units) an element may paint in as it stands, `edge` of smoothing included. */
export function reachOf(o: FabricObject, edge: number): Box {
  const c = cornerBox(o);
  let m = paintReach(o, edge);
  const members = (o as { _objects?: FabricObject[] })._objects;
  if (Array.isArray(members)) for (const k of members) m = Math.max(m, paintReach(k, edge) * Math.max(Math.abs(o.scaleX), Math.abs(o.scaleY)));
  return { x0: c.x0 - m, y0: c.y0 - m, x1: c.x1 + m, y1: c.y1 + m };
}

/**
 * The places where moving elements, moved by (dx, dy) scene units from the boxes they had,
 * overlap elements that lie between them in the stack and above them there. `between` and
 * `moving` are indexes of those boxes; `places` give each one's place in the stack.
 */
export function misorderedAreas(
  between: BoxIndex, betweenBoxes: readonly Box[], betweenPlaces: readonly number[],
  moving: BoxIndex, movingBoxes: readonly Box[], movingPlaces: readonly number[],
  movingBounds: Box, dx: number, dy: number,
): Box[] {
  const out: Box[] = [];
  const query: Box[] = [{ x0: 0, y0: 0, x1: 0, y1: 0 }];
  for (const k of between.query([shifted(movingBounds, dx, dy)])) {
    const n = betweenBoxes[k];
    const at = betweenPlaces[k];
    query[0] = shifted(n, -dx, -dy);
    for (const j of moving.query(query)) {
      if (movingPlaces[j] < at) continue;
      const met = overlap(n, shifted(movingBoxes[j], dx, dy));
      if (met) out.push(met);
    }
  }
  return out;
}

/** Boxes in scene units as areas of the drawing area (device pixels), widened by a pixel and cut to it; those left empty dropped. */
export function deviceAreas(boxes: readonly Box[], v: TMat2D, r: number, W: number, H: number): Box[] {
  const areas: Box[] = [];
  for (const b of boxes) {
    const a = {
      x0: Math.max(0, Math.floor((b.x0 * v[0] + v[4]) * r) - 1),
      y0: Math.max(0, Math.floor((b.y0 * v[0] + v[5]) * r) - 1),
      x1: Math.min(W, Math.ceil((b.x1 * v[0] + v[4]) * r) + 1),
      y1: Math.min(H, Math.ceil((b.y1 * v[0] + v[5]) * r) + 1),
    };
    if (a.x1 > a.x0 && a.y1 > a.y0) areas.push(a);
  }
  return areas;
}

/** Areas of the drawing area (device pixels) in scene units. */
export function sceneBoxes(areas: readonly Box[], v: TMat2D, r: number): Box[] {
  return areas.map((a) => ({ x0: (a.x0 / r - v[4]) / v[0], y0: (a.y0 / r - v[5]) / v[0], x1: (a.x1 / r - v[4]) / v[0], y1: (a.y1 / r - v[5]) / v[0] }));
}

/** Paints `list` at the view `v` on `ctx`, cleared and clipped to `areas` (device pixels). */
export function paintClipped(ctx: CanvasRenderingContext2D, list: readonly FabricObject[], areas: readonly Box[], v: TMat2D, r: number) {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.beginPath();
  for (const a of areas) ctx.rect(a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
  ctx.clip();
  for (const a of areas) ctx.clearRect(a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
  ctx.setTransform(r, 0, 0, r, 0, 0);
  ctx.transform(v[0], v[1], v[2], v[3], v[4], v[5]);
  paintElements(ctx, list);
  ctx.restore();
}

/**
 * The kept drawing of the scene as the last frame showed it, at the drag's view: where the
 * moving elements were in it (their move since, scene units) and the areas (device pixels)
 * of other changes since.
 */
export interface KeptDrawing { bitmap: HTMLCanvasElement; back: [number, number]; changed: Box[] }

/**
 * The numbers of the boxes of `index` that meet any of `queries`, ascending, asked one query at a
 * time: many queries at once test every box found against each of them.
 */
export function queryEach(index: BoxIndex, queries: readonly Box[]): number[] {
  if (queries.length < 8) return index.query(queries);
  const found = new Set<number>();
  const one: Box[] = [queries[0]];
  for (const q of queries) {
    one[0] = q;
    for (const i of index.query(one)) found.add(i);
  }
  return [...found].sort((a, b) => a - b);
}

/**
 * Snap guides: drawn over a drag's frame rather than on its bitmaps, since they come and go
 * with almost every move and reach across the whole view.
 */
export const isOverlay = (o: FabricObject) => o._isGuide === true;

/** Paints `list` on the bitmap `c` at the view `vpt`. */
export function paintOn(c: HTMLCanvasElement, list: readonly FabricObject[], vpt: TMat2D, r: number) {
  const ctx = c.getContext('2d')!;
  ctx.setTransform(r, 0, 0, r, 0, 0);
  ctx.transform(vpt[0], vpt[1], vpt[2], vpt[3], vpt[4], vpt[5]);
  paintElements(ctx, list);
  ctx.setTransform(1, 0, 0, 1, 0, 0);
}

const canvasOf = (w: number, h: number) => {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return c;
};

/** The three bitmaps of one drag and what they were drawn from. */
export class DragLayers {
  readonly below: HTMLCanvasElement;
  readonly moving: HTMLCanvasElement;
  readonly above: HTMLCanvasElement;
  /** The dragged element's place when the bitmaps were drawn. */
  readonly left: number;
  readonly top: number;
  private shape: unknown[];
  /** Each element's place in the stack when the drag started. */
  private places = new Map<FabricObject, number>();
  readonly movingSet: Set<FabricObject>;
  /** The lowest and highest places of moving elements. */
  private lowest = Infinity;
  private highest = -Infinity;
  private movingList: FabricObject[] = [];
  private movingBoxes: Box[] = [];
  private movingPlaces: number[] = [];
  private movingIndex: BoxIndex;
  private betweenBoxes: Box[] = [];
  private betweenPlaces: number[] = [];
  private betweenIndex: BoxIndex;
  /** Boxes of every element that does not move, where the drag started, and that index. */
  private stillList: FabricObject[] = [];
  private stillIndex: BoxIndex;
  /** The cell of the box indexes, scene units: 64 device pixels. */
  private cell: number;
  /** Elements not moving that changed since, or were added: tested where they are. */
  private changedStill = new Set<FabricObject>();
  readonly movingBounds: Box;
  /**
   * The moving elements drawn again at a move by parts of a pixel (a snap), and that move (scene
   * units): the first bitmap stays for the moves by whole pixels the pointer makes between snaps.
   */
  private snapped: HTMLCanvasElement | null = null;
  private snappedAt: [number, number] = [0, 0];
  /** Times the moving elements were drawn again at a snap. */
  redrawn = 0;
  /** Set once anything happens that the bitmaps cannot follow: the caller draws its own way. */
  spoilt = false;
  /** Properties of moving elements written since the bitmaps were drawn, with the values they were drawn with. */
  private written = new Map<FabricObject, Map<string, unknown>>();

  /**
   * Draws the bitmaps of a drag of `target` in the stack `objects`. With the kept drawing of the
   * last frame, the elements above the lowest moving one are taken from it, drawn again only
   * where the moving ones and those below were and where anything else changed, when that is
   * less than drawing the whole stack.
   */
  constructor(
    readonly target: FabricObject, objects: readonly FabricObject[], readonly vpt: TMat2D,
    readonly W: number, readonly H: number, r: number, kept?: KeptDrawing,
  ) {
    this.left = target.left;
    this.top = target.top;
    this.shape = shapeKeys.map((k) => target[k]);
    const moved = movedBy(target);
    this.movingSet = new Set(moved);
    const z = vpt[0] * r;
    const edge = 2 / z;
    const cell = (this.cell = 64 / z);
    const below: FabricObject[] = [];
    const above: FabricObject[] = [];
    for (let i = 0; i < objects.length; i++) {
      const o = objects[i];
      this.places.set(o, i);
      if (!this.movingSet.has(o)) continue;
      this.lowest = Math.min(this.lowest, i);
      this.highest = i;
      this.movingBoxes.push(reachOf(o, edge));
      this.movingPlaces.push(i);
      this.movingList.push(o);
    }
    const stillBoxes: Box[] = [];
    for (let i = 0; i < objects.length; i++) {
      const o = objects[i];
      if (this.movingSet.has(o) || isOverlay(o)) continue;
      const box = reachOf(o, edge);
      this.stillList.push(o);
      stillBoxes.push(box);
      if (i < this.lowest) below.push(o);
      else above.push(o);
      if (i > this.lowest && i < this.highest) {
        this.betweenBoxes.push(box);
        this.betweenPlaces.push(i);
      }
    }
    this.movingIndex = new BoxIndex(this.movingBoxes, cell);
    this.betweenIndex = new BoxIndex(this.betweenBoxes, cell);
    this.stillIndex = new BoxIndex(stillBoxes, cell);
    this.movingBounds = around(this.movingBoxes) ?? { x0: 0, y0: 0, x1: 0, y1: 0 };
    this.below = canvasOf(W, H);
    this.moving = canvasOf(W, H);
    this.above = canvasOf(W, H);
    paintOn(this.below, below, vpt, r);
    paintOn(this.moving, this.movingList, vpt, r);
    if (!kept || below.length + this.movingList.length > objects.length / 2) {
      paintOn(this.above, above, vpt, r);
      return;
    }
    const [bx, by] = kept.back;
    const gone = this.movingBoxes.map((b) => shifted(b, bx, by));
    for (let k = 0; k < this.stillList.length && this.places.get(this.stillList[k])! < this.lowest; k++) gone.push(stillBoxes[k]);
    const areas = [...deviceAreas(gone, vpt, r, W, H), ...kept.changed];
    const ctx = this.above.getContext('2d')!;
    ctx.drawImage(kept.bitmap, 0, 0);
    const list = queryEach(this.stillIndex, sceneBoxes(areas, vpt, r)).map((k) => this.stillList[k]).filter((o) => this.places.get(o)! > this.lowest);
    paintClipped(ctx, list, areas, vpt, r);
  }

  /**
   * Where the bitmap of the moving elements goes at a move of (dx, dy): whole device pixels from
   * where it was drawn. A move by a part of a pixel (a snap) shows the bitmap resampled there
   * while the drag goes on (`exact` false), as a zoom gesture shows the scene scaled; `exact`
   * draws the moving elements again where they are.
   */
  movingShift(dx: number, dy: number, r: number, exact: boolean): { bitmap: HTMLCanvasElement; ox: number; oy: number; resampled: boolean } {
    const whole = (n: number) => Math.abs(n - Math.round(n)) < 1e-6;
    const shift = (bitmap: HTMLCanvasElement, [x, y]: [number, number]) => {
      const ox = (dx - x) * this.vpt[0] * r;
      const oy = (dy - y) * this.vpt[3] * r;
      return whole(ox) && whole(oy) ? { bitmap, ox: Math.round(ox), oy: Math.round(oy), resampled: false } : null;
    };
    const found = shift(this.moving, [0, 0]) ?? (this.snapped && shift(this.snapped, this.snappedAt));
    if (found) return found;
    if (!exact) return { bitmap: this.moving, ox: dx * this.vpt[0] * r, oy: dy * this.vpt[3] * r, resampled: true };
    const snapped = (this.snapped ??= canvasOf(this.W, this.H));
    snapped.getContext('2d')!.clearRect(0, 0, this.W, this.H);
    // Those past the view's edge where the drag started are drawn too: the bitmap holds the view as it is now.
    paintOn(snapped, this.movingList, this.vpt, r);
    this.snappedAt = [dx, dy];
    this.redrawn++;
    return { bitmap: snapped, ox: 0, oy: 0, resampled: false };
  }

  /** Whether the bitmaps still show the drag of `target` at this view and size, moved by translation only. */
  holds(target: FabricObject, vpt: TMat2D, W: number, H: number): boolean {
    return !this.spoilt && target === this.target && W === this.W && H === this.H
      && vpt.every((x, i) => x === this.vpt[i]) && shapeKeys.every((k, i) => target[k] === this.shape[i]) && this.membersAsDrawn();
  }

  /**
   * Notes a write of `key` on `o`, an element within what moves, before it is made. Steps that
   * read the members at their scene placement write it and put it back: only a value left
   * changed makes the bitmaps wrong.
   */
  memberWrite(o: FabricObject, key: string) {
    let keys = this.written.get(o);
    if (!keys) this.written.set(o, (keys = new Map()));
    if (!keys.has(key)) keys.set(key, (o as unknown as Record<string, unknown>)[key]);
  }

  private membersAsDrawn(): boolean {
    for (const [o, keys] of this.written) {
      for (const [k, v] of keys) if ((o as unknown as Record<string, unknown>)[k] !== v) return false;
    }
    this.written.clear();
    return true;
  }

  /** Whether `added`, just put in `stack`, lies above every element the bitmaps were drawn from. */
  onTop(stack: readonly FabricObject[], added: FabricObject): boolean {
    for (let i = stack.length - 1; i >= 0 && stack[i] !== added; i--) if (this.places.has(stack[i])) return false;
    return true;
  }

  /** The drag's move (scene units) since the bitmaps were drawn. */
  offset(): [number, number] {
    return [this.target.left - this.left, this.target.top - this.top];
  }

  /** Whether `o` is drawn on the bitmap of the elements below every moving one. */
  isBelow(o: FabricObject): boolean {
    return (this.places.get(o) ?? Infinity) < this.lowest;
  }

  /** Whether `o` lies in the stack between moving elements (where it may need drawing again over them). */
  isBetween(o: FabricObject): boolean {
    const at = this.places.get(o);
    return at !== undefined && at > this.lowest && at < this.highest;
  }

  /** Notes an element that does not move and changed (or came) since the bitmaps were drawn. */
  stillChanged(o: FabricObject) {
    this.changedStill.add(o);
  }

  /**
   * Where the composed picture is wrong at a move of (dx, dy): moving elements under elements
   * that lie above them, those changed since the bitmaps were drawn where they are now.
   */
  misordered(dx: number, dy: number, edge: number): Box[] {
    const out = misorderedAreas(this.betweenIndex, this.betweenBoxes, this.betweenPlaces, this.movingIndex, this.movingBoxes, this.movingPlaces, this.movingBounds, dx, dy);
    const changed = [...this.changedStill].filter((o) => o.canvas && this.isBetween(o));
    if (!changed.length) return out;
    const boxes = changed.map((o) => reachOf(o, edge));
    const places = changed.map((o) => this.places.get(o)!);
    return out.concat(misorderedAreas(new BoxIndex(boxes, this.cell), boxes, places, this.movingIndex, this.movingBoxes, this.movingPlaces, this.movingBounds, dx, dy));
  }

  /**
   * The elements of the stack `objects` that may paint in `boxes` (scene units) at a move of
   * (dx, dy), in stack order: the moving ones where they are now, the others where they lie.
   */
  elementsIn(objects: readonly FabricObject[], boxes: readonly Box[], dx: number, dy: number, edge: number): FabricObject[] {
    const found: [number, FabricObject][] = [];
    const seen = new Set<FabricObject>();
    const take = (o: FabricObject, at: number) => {
      if (seen.has(o) || !o.canvas) return;
      seen.add(o);
      found.push([at, o]);
    };
    const back = boxes.map((b) => shifted(b, -dx, -dy));
    for (const j of queryEach(this.movingIndex, back)) take(this.movingList[j], this.movingPlaces[j]);
    for (const k of queryEach(this.stillIndex, boxes)) {
      const o = this.stillList[k];
      if (!this.changedStill.has(o)) take(o, this.places.get(o)!);
    }
    for (const o of this.changedStill) {
      const b = reachOf(o, edge);
      if (boxes.some((q) => overlap(b, q))) {
        const last = objects.lastIndexOf(o);
        if (last >= 0) take(o, this.places.get(o) ?? objects.length + last);
      }
    }
    return found.sort((a, b) => a[0] - b[0]).map(([, o]) => o);
  }

  /** Lets the bitmaps go. */
  free() {
    for (const c of [this.below, this.moving, this.above, this.snapped]) if (c) c.width = c.height = 0;
  }
}
