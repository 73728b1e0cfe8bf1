// The full-detail redraw once the view rests: by the band workers where they hold the elements'
// records, otherwise on the page in parts with the page's turn between them; shown once complete,
// dropped if anything changes on the way.
import type { TMat2D } from 'fabric';
import { paintElements } from './fastPaint';
import { prepareViewWorkers } from './bands/bandPool';
import { KeptBitmap, type Inner, type RestJob } from './keptBitmap';

export abstract class RestRedraw extends KeptBitmap {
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

  protected dropJob() {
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
