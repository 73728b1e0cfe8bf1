// One horizontal band of an export picture, painted from draw records and encoded on its own,
// so that bands can be made side by side in workers. The band is painted on a surface of the
// whole picture's width whose rows start where the picture's do, so each element lands on the
// same device pixels, with the same edges cut, as on the whole picture's canvas, and the band's
// rows come out exactly as its rows do; only the elements that meet the band are painted, and
// only its rows are read. The surface ends below the band where the lowest of those elements
// may reach: no element is cut there, so the rows below it would change nothing.
import { RecordPainter, tracePath, type DrawRecord, type KeptOutlines } from '../drawRecords';
import { indexRecords, recordAt, type PackedIndex, type PackedRecords } from './recordPack';
import { deflateDifferenceBand, deflatePixelBand, pngChunk, type DeflatedBand } from './bandStream';
import { backsEveryPixel } from './surfaceFits';

export interface BandJob {
  /** An export picture's band encoded as PNG or PDF rows, or a band of the view handed back as a bitmap. */
  format: 'png' | 'pdf' | 'view';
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

export type BandOutput = ({ png: PngBand } | { pdf: PdfBand } | { view: ImageBitmap }) & { ms?: BandTimes };

/**
 * A worker's surface, kept from band to band: making a surface of a large picture costs far
 * more than clearing the rows the last band painted, and its cost grows with its rows.
 */
export class BandSurface {
  private surface: OffscreenCanvas | null = null;
  private ctx: OffscreenCanvasRenderingContext2D | null = null;
  private dirtyTop = 0;
  private dirtyBottom = 0;

  /**
   * A clear context `width` wide with at least `needed` of a `height`-row picture's rows, to
   * paint rows `top` to `bottom` on. A kept surface with more rows serves while it has no more
   * than the picture: what reaches past the picture's last row is cut there, as on its canvas.
   */
  take(width: number, height: number, top: number, bottom: number, needed = height): OffscreenCanvasRenderingContext2D {
    let ctx = this.ctx;
    const held = this.surface;
    if (!ctx || !held || held.width !== width || held.height < needed || held.height > height) {
      this.release();
      this.surface = new OffscreenCanvas(width, needed);
      ctx = this.ctx = this.surface.getContext('2d');
      if (!ctx || !backsEveryPixel(ctx, width, needed)) {
        this.release();
        throw new Error(`No surface of ${width} × ${needed} pixels for a band`);
      }
    } else if (this.dirtyBottom > this.dirtyTop) {
      ctx.clearRect(0, this.dirtyTop, width, this.dirtyBottom - this.dirtyTop);
    }
    this.dirtyTop = Math.max(0, top);
    this.dirtyBottom = Math.min(this.surface!.height, bottom);
    return ctx;
  }

  /** The rows the surface holds now (0: none). */
  get rows(): number {
    return this.surface?.height ?? 0;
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

/** The surface's context with the band's rows painted. */
function paintRows(job: BandJob, surface: BandSurface, kept?: readonly (KeptOutlines | null)[]): OffscreenCanvasRenderingContext2D {
  const bottom = Math.max(job.top + job.rows, job.paintedBottom);
  // A view's surface is small and its bands' reach changes from frame to frame: it keeps its size.
  const needed = job.format === 'view' ? job.height : Math.min(job.height, bottom);
  const ctx = surface.take(job.width, job.height, Math.min(job.top, job.paintedTop), bottom, needed);
  ctx.save();
  if (job.background) {
    ctx.fillStyle = job.background;
    ctx.fillRect(0, job.top, job.width, job.rows);
  }
  const v = job.view;
  ctx.transform(v[0], v[1], v[2], v[3], v[4], v[5]);
  ctx.save();
  const painter = new RecordPainter(ctx, null);
  const records = job.records;
  for (let i = 0; i < records.length; i++) painter.paint(records[i], kept ? kept[i] : null);
  ctx.restore();
  ctx.restore();
  return ctx;
}

/** The band's pixels, straight (not premultiplied) RGBA, as the whole picture's canvas would hold them. */
export function paintBand(job: BandJob, surface = new BandSurface()): Uint8ClampedArray {
  return paintRows(job, surface).getImageData(0, job.top, job.width, job.rows).data;
}

/**
 * The band's rows as a bitmap, for the page to put on its own at their place. A bitmap keeps
 * the surface's own pixels, where reading and writing them back would round shades that are
 * not opaque.
 */
export function paintViewBand(job: BandJob, surface: BandSurface, kept?: readonly (KeptOutlines | null)[]): Promise<ImageBitmap> {
  const ctx = paintRows(job, surface, kept);
  return createImageBitmap(ctx.canvas, 0, job.top, job.width, job.rows);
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
export function outputBuffers(out: BandOutput): Transferable[] {
  if ('view' in out) return [out.view];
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

/** A scene's records as a worker holds them between views: a version, and the records packed. */
export interface HeldScene {
  version: number;
  packed: PackedRecords;
  /** The fonts its texts need: loaded as the scene arrives, before the first view asks for them. */
  fonts?: FontSource[];
}

/** A band of the view, painted from the scene a worker holds. */
export interface ViewJob {
  /** The version of the scene to paint: a worker holding another refuses the job. */
  scene: number;
  width: number;
  height: number;
  top: number;
  rows: number;
  /** The whole transform from scene units to the view's pixels: a scale and a move. */
  view: readonly number[];
  /** Whether each record is shown at this view (the layer leaves out what is off the view), or null for every one. */
  shown: Uint8Array | null;
}

/** Rows painted beyond an element's extent at the view, for edge smoothing. */
const VIEW_EDGE_ROWS = 7;

/**
 * A scene a worker holds: its records as packed, where each starts and the rows it may paint
 * in, and each record and its path's outlines once a band has met it. A scene that arrives is
 * only indexed: making ten thousand records and tracing their paths in every worker would hold
 * up the first view more than painting it does, and each worker's bands meet only some of them.
 */
export interface SceneRecords {
  version: number;
  packed: PackedRecords;
  index: PackedIndex;
  records: (DrawRecord | undefined)[];
  kept: (KeptOutlines | null | undefined)[];
}

export function holdScene(scene: HeldScene): SceneRecords {
  const index = indexRecords(scene.packed);
  return { version: scene.version, packed: scene.packed, index, records: new Array(index.count), kept: new Array(index.count) };
}

/** A path record's outlines as `Path2D`s, traced with the calls the page's kept outlines are traced with. */
function outlinesOf(r: DrawRecord): KeptOutlines | null {
  if (r.kind !== 'path') return null;
  const outline = new Path2D();
  tracePath(outline, r.letters, r.numbers, r.l, r.t);
  let polygon: Path2D | null = null;
  const pg = r.polygon;
  if (pg) {
    polygon = new Path2D();
    for (let i = 0; i < pg.length; i += 2) {
      if (i) polygon.lineTo(pg[i] + r.l, pg[i + 1] + r.t);
      else polygon.moveTo(pg[i] + r.l, pg[i + 1] + r.t);
    }
    polygon.closePath();
  }
  return { outline, polygon };
}

/** The view band's rows as a bitmap, from the records of the scene that meet the band and are shown. */
export function paintSceneBand(scene: SceneRecords, job: ViewJob, surface: BandSurface): Promise<ImageBitmap> {
  const { records, kept, packed } = scene;
  const { count, starts, extents } = scene.index;
  const s = job.view[3];
  const dy = job.view[5];
  const bottom = job.top + job.rows;
  const meets: DrawRecord[] = [];
  const outlines: (KeptOutlines | null)[] = [];
  let paintedTop = job.top;
  let paintedBottom = bottom;
  for (let i = 0; i < count; i++) {
    if (job.shown && !job.shown[i]) continue;
    const y0 = Math.floor(extents[2 * i] * s + dy) - VIEW_EDGE_ROWS;
    const y1 = Math.ceil(extents[2 * i + 1] * s + dy) + VIEW_EDGE_ROWS;
    if (y1 <= job.top || y0 >= bottom) continue;
    const record = (records[i] ??= recordAt(packed, starts[i]));
    meets.push(record);
    let outline = kept[i];
    if (outline === undefined) outline = kept[i] = outlinesOf(record);
    outlines.push(outline);
    if (y0 < paintedTop) paintedTop = y0;
    if (y1 > paintedBottom) paintedBottom = y1;
  }
  return paintViewBand({
    format: 'view', width: job.width, height: job.height, top: job.top, rows: job.rows, paintedTop, paintedBottom,
    first: false, last: false, view: job.view, background: null, records: meets,
  }, surface, outlines);
}

