// The drawing's small picture for the scene views.
import type { Canvas, FabricObject } from 'fabric';
import { box, contentBounds, drawingObjects } from '../export/canvasRegions';
import { contentRegion, type ExportRegion } from '../export/region';
import { drawRegionObjects, renderRegionCanvas } from '../export/render';
import { thumbnailSize } from './bounds';

export { contentBounds };

/** At most 240 pixels on its longer side, whatever the view's zoom and pan; '' when it cannot be drawn. */
export function makeThumbnail(canvas: Canvas): string {
  try {
    const region = contentBounds(canvas);
    return renderRegionCanvas(canvas, region, thumbnailSize(region).factor).toDataURL('image/png');
  } catch {
    return '';
  }
}

/** Main-thread time one slice of a thumbnail may take. */
export const THUMB_SLICE_MS = 8;

type Later = (run: () => void) => void;

const whenIdle: Later = (run) => {
  const idle = (globalThis as { requestIdleCallback?: (cb: () => void, o?: { timeout: number }) => unknown }).requestIdleCallback;
  if (idle) idle(run, { timeout: 100 });
  else setTimeout(run, 0);
};

/**
 * The thumbnail of a large drawing costs far more than a save may stall the page, so it is made
 * in short slices between other work: `take` answers the thumbnail of the content `key` names
 * once it is made, and until then the latest one made, with one for `key` under way; `onReady`
 * is told when a save took an older one, so that the record can be saved again with it.
 */
export class SlicedThumbnail {
  private made: { key: unknown; url: string } | null = null;
  private job: { key: unknown } | null = null;
  /** Whether a save took an older thumbnail and waits for this one. */
  private owed = false;

  constructor(
    private readonly onReady: () => void,
    private readonly later: Later = whenIdle,
    private readonly sliceMs = THUMB_SLICE_MS,
  ) {}

  take(canvas: Canvas, key: unknown): string {
    if (this.made && this.made.key === key) return this.made.url;
    this.prepare(canvas, key);
    this.owed = true;
    return this.made?.url ?? '';
  }

  /** Starts the thumbnail of `key` ahead of the save (on every change), so the save finds it made. */
  prepare(canvas: Canvas, key: unknown) {
    if (this.made?.key === key || this.job?.key === key) return;
    this.start(canvas, key);
  }

  private start(canvas: Canvas, key: unknown) {
    const job = { key };
    this.job = job;
    const objects = drawingObjects(canvas);
    const boxes: ExportRegion[] = [];
    let region: ExportRegion | null = null;
    let ctx: CanvasRenderingContext2D | null = null;
    let picture: HTMLCanvasElement | null = null;
    let factor = 1;
    let next = 0;
    const slice = () => {
      if (this.job !== job) return;
      const until = performance.now() + this.sliceMs;
      try {
        // At least one step per slice, however short the slice.
        do {
          if (!region) {
            // First every element's box, then the picture, a few elements at a time.
            const end = Math.min(objects.length, next + 64);
            for (; next < end; next++) boxes.push(box(objects[next]));
            if (next < objects.length) continue;
            region = contentRegion(boxes, canvas.width, canvas.height);
            const size = thumbnailSize(region);
            factor = size.factor;
            picture = document.createElement('canvas');
            picture.width = size.width;
            picture.height = size.height;
            ctx = picture.getContext('2d');
            if (!ctx || size.width < 1 || size.height < 1) throw new Error('no thumbnail');
            next = 0;
          }
          const part: FabricObject[] = objects.slice(next, next + 32);
          drawRegionObjects(canvas, ctx!, region, factor, part);
          next += part.length;
          if (next >= objects.length) {
            this.finish(job, picture!.toDataURL('image/png'));
            return;
          }
        } while (performance.now() < until);
      } catch {
        this.finish(job, '');
        return;
      }
      this.later(slice);
    };
    this.later(slice);
  }

  private finish(job: { key: unknown }, url: string) {
    if (this.job !== job) return;
    this.job = null;
    this.made = { key: job.key, url };
    if (this.owed) {
      this.owed = false;
      this.onReady();
    }
  }
}
