// One horizontal band of an export picture, painted from draw records and encoded on its own,
// so that bands can be made side by side in workers. The band is painted on a surface of the
// whole picture's size, so each element lands on the same device pixels, with the same edges
// cut, as on the whole picture's canvas, and the band's rows come out exactly as its rows do;
// only the elements that meet the band are painted, and only its rows are read.
import { RecordPainter, type DrawRecord } from '../engine/drawRecords';
import { deflateDifferenceBand, deflatePixelBand, pngChunk, type DeflatedBand } from './bandStream';
import { backsEveryPixel } from './surfaceFits';

export interface BandJob {
  format: 'png' | 'pdf';
  width: number;
  height: number;
  /** The band's first row and its count of rows. */
  top: number;
  rows: number;
  /** The rows the band's records may paint, from the first to the one after the last. */
  paintedTop: number;
  paintedBottom: number;
  first: boolean;
  last: boolean;
  /** The picture's transform from scene units. */
  view: readonly number[];
  background: string | null;
  /** The elements that meet the band, bottom first. */
  records: DrawRecord[];
}

/** A PNG band: one IDAT chunk of its deflated rows. */
export interface PngBand {
  chunk: Uint8Array;
  adler: number;
  length: number;
}

/** A PDF band: its deflated RGB rows and alpha rows, and whether all its pixels are opaque. */
export interface PdfBand {
  rgb: DeflatedBand;
  alpha: DeflatedBand;
  opaque: boolean;
}

/** Where a band's time went: painting and reading its rows, and encoding them. */
export interface BandTimes {
  paint: number;
  encode: number;
}

export type BandOutput = ({ png: PngBand } | { pdf: PdfBand }) & { ms?: BandTimes };

/**
 * A worker's surface, kept from band to band: making a surface of a large picture costs far
 * more than clearing the rows the last band painted.
 */
export class BandSurface {
  private surface: OffscreenCanvas | null = null;
  private ctx: OffscreenCanvasRenderingContext2D | null = null;
  private dirtyTop = 0;
  private dirtyBottom = 0;

  /** A clear context of the size, to paint rows `top` to `bottom` on. */
  take(width: number, height: number, top: number, bottom: number): OffscreenCanvasRenderingContext2D {
    let ctx = this.ctx;
    if (!ctx || this.surface!.width !== width || this.surface!.height !== height) {
      this.release();
      this.surface = new OffscreenCanvas(width, height);
      ctx = this.ctx = this.surface.getContext('2d');
      if (!ctx || !backsEveryPixel(ctx, width, height)) {
        this.release();
        throw new Error(`No surface of ${width} × ${height} pixels for a band`);
      }
    } else if (this.dirtyBottom > this.dirtyTop) {
      ctx.clearRect(0, this.dirtyTop, width, this.dirtyBottom - this.dirtyTop);
    }
    this.dirtyTop = Math.max(0, top);
    this.dirtyBottom = Math.min(height, bottom);
    return ctx;
  }

  release() {
    if (this.surface) {
      // Hand the memory back now rather than at the next collection.
      this.surface.width = 0;
      this.surface.height = 0;
    }
    this.surface = null;
    this.ctx = null;
  }
}

/** The band's pixels, straight (not premultiplied) RGBA, as the whole picture's canvas would hold them. */
export function paintBand(job: BandJob, surface = new BandSurface()): Uint8ClampedArray {
  const ctx = surface.take(job.width, job.height, Math.min(job.top, job.paintedTop), Math.max(job.top + job.rows, job.paintedBottom));
  ctx.save();
  if (job.background) {
    ctx.fillStyle = job.background;
    ctx.fillRect(0, job.top, job.width, job.rows);
  }
  const v = job.view;
  ctx.transform(v[0], v[1], v[2], v[3], v[4], v[5]);
  ctx.save();
  const painter = new RecordPainter(ctx, null);
  for (const r of job.records) painter.paint(r);
  ctx.restore();
  ctx.restore();
  return ctx.getImageData(0, job.top, job.width, job.rows).data;
}

export function encodeBand(job: BandJob, px: Uint8ClampedArray): BandOutput {
  const { width, first, last } = job;
  if (job.format === 'png') {
    const band = deflatePixelBand(px, width, first, last);
    return { png: { chunk: pngChunk('IDAT', band.data), adler: band.adler, length: band.length } };
  }
  let opaque = true;
  for (let i = 3; i < px.length && opaque; i += 4) if (px[i] !== 255) opaque = false;
  return {
    pdf: {
      rgb: deflateDifferenceBand(px, width, false, first, last),
      alpha: deflateDifferenceBand(px, width, true, first, last),
      opaque,
    },
  };
}

export function runBandJob(job: BandJob, surface?: BandSurface): BandOutput {
  const t0 = performance.now();
  const px = paintBand(job, surface);
  const t1 = performance.now();
  const out = encodeBand(job, px);
  out.ms = { paint: t1 - t0, encode: performance.now() - t1 };
  return out;
}

/** The buffers a band's output hands over instead of copying. */
export function outputBuffers(out: BandOutput): ArrayBuffer[] {
  if ('png' in out) return [out.png.chunk.buffer as ArrayBuffer];
  return [out.pdf.rgb.data.buffer as ArrayBuffer, out.pdf.alpha.data.buffer as ArrayBuffer];
}

/** A font face the page has loaded from a file, for a worker to load the same. */
export interface FontSource {
  family: string;
  url: string;
  style: string;
  weight: string;
  stretch: string;
  unicodeRange: string;
}
