// The frames of a drag of many elements, drawn onto the kept bitmap from the bitmaps of what
// moves and what does not (dragLayers.ts), and the hand-back to the plain frames once it ends.
import type { FabricObject, TMat2D } from 'fabric';
import { DragLayers, around, blends, deviceAreas, isOverlay, leafCount, movedBy, overlap, paintOn, sceneBoxes, shifted, type KeptDrawing } from './dragLayers';
import { MAX_DAMAGE_BOXES, type Inner } from './keptBitmap';
import { RestRedraw } from './restRedraw';
import { paintedBox, uncovered, type Box } from './paintBoxes';

export abstract class DragFrames extends RestRedraw {
  /**
   * Draws the frame of a drag of many elements from the drag's bitmaps onto the kept bitmap;
   * false when this frame is no such frame, and the bitmaps, if any, are let go.
   */
  protected dragFrame(objects: FabricObject[], W: number, H: number, sized: boolean): boolean {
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
  protected spoilDrag() {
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
}
