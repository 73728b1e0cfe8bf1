// Export pictures painted in bands by a pool of workers, side by side: the page turns the
// elements into draw records once, each worker paints the records that meet its band, reads
// and deflates its own rows, and the page joins the bands into one PNG file or PDF image.
// Whatever a worker cannot paint exactly as the page would (an element the fast drawing hands
// to its own render, a font the page did not load from a file) leaves the export to the page's
// own way, as does a browser without workers or a worker that fails.
import type { FabricObject, StaticCanvas } from 'fabric';
import type { DrawRecord } from '../engine/render/drawRecords';
import { elementRecord, layerUnchanged } from '../engine/render/fastPaint';
import type { BandJob, BandOutput, PdfBand, PngBand } from '../engine/render/bands/bandJob';
import { bandPool, bandRows, fontsFor, releaseLater, sceneRows, warmUpJob } from '../engine/render/bands/bandPool';
import { joinBands, joinedCheck, pngChunk } from '../engine/render/bands/bandStream';
import { isOverlayObject } from './canvasRegions';
import type { PdfRaster } from './pdfRaster';
import { pixelSize, type ExportRegion } from './region';
import { pictureBackground, regionView, withPictureView } from './render';

// Rows painted below the lowest point an element may reach, for edge smoothing.
const EDGE_ROWS = 4;
/**
 * A band is painted on a surface of the whole picture's width and of its rows down to where the
 * band's elements reach, the whole picture's where a tall element meets every band: the budget
 * counts each band at work at once as a whole picture, so a large picture gets fewer bands, and
 * one that would get a single band is drawn by the page.
 */
export const SURFACE_BUDGET = 1024 * 2 ** 20;

/**
 * Starts the workers and runs a small picture through each, so that an export soon after
 * finds them loaded and their encoders compiled (the export dialog calls it when it opens).
 */
export function prepareBandWorkers(): void {
  const workers = bandPool();
  if (!workers) return;
  for (let i = 0; i < workers.size; i++) {
    for (const format of ['png', 'pdf'] as const) workers.run(i, warmUpJob(format), []).catch(() => undefined);
  }
  releaseLater();
}

/** A record with the device rows its element may paint, top included, bottom excluded. */
interface Placed {
  record: DrawRecord;
  y0: number;
  y1: number;
}

/** The rows of the picture the element may paint, top included, bottom excluded. */
function rowsOf(o: FabricObject, r: DrawRecord, multiplier: number, dy: number): [number, number] {
  const [top, bottom] = sceneRows(o, r, 2 / multiplier);
  return [Math.floor(top * multiplier + dy) - EDGE_ROWS, Math.ceil(bottom * multiplier + dy) + EDGE_ROWS];
}

/** The draw records of the picture's elements, or null when one of them needs the page's own drawing. */
function pictureRecords(canvas: StaticCanvas, region: ExportRegion, multiplier: number): Placed[] | null {
  if (!layerUnchanged()) return null;
  const objects = canvas.getObjects();
  const dy = -region.top * multiplier;
  return withPictureView(canvas, region, multiplier, objects, () => {
    const out: Placed[] = [];
    for (const o of objects) {
      if (isOverlayObject(o)) continue;
      const r = elementRecord(o, true);
      if (r === 'layer') return null;
      if (!r) continue;
      const [y0, y1] = rowsOf(o, r, multiplier, dy);
      out.push({ record: r, y0, y1 });
    }
    return out;
  });
}

/** Where the last banded picture's time went: its records on the page, the bands' wall time, and the slowest band's painting and encoding. */
export interface BandSplit {
  records: number;
  /** Handing the bands' records to the workers. */
  posted: number;
  bands: number;
  paint: number;
  encode: number;
}
let lastSplit: BandSplit | null = null;
export const lastBandSplit = () => lastSplit;

/** How many bands of a picture may be painted at once within the surface budget; under 2, the page draws it. */
export function bandsAtOnce(width: number, height: number, workers: number): number {
  return Math.min(workers, Math.floor(SURFACE_BUDGET / (width * height * 4)));
}

/** Every band of the picture, painted and encoded by the workers; null when the page must draw it itself. */
async function paintInBands(
  canvas: StaticCanvas, region: ExportRegion, multiplier: number, color: string | null | undefined, format: 'png' | 'pdf',
): Promise<{ width: number; height: number; bands: BandOutput[] } | null> {
  const { width, height } = pixelSize(region, multiplier);
  if (!(width >= 1 && height >= 1)) return null;
  // Not through `withBackground`: its redraw of the live view would run beside the workers.
  const background = pictureBackground(canvas, color);
  const workers = bandPool();
  if (!workers) return null;
  const t0 = performance.now();
  const records = pictureRecords(canvas, region, multiplier);
  if (!records) return null;
  const fonts = fontsFor(records.map((p) => p.record));
  if (!fonts) return null;
  const view = regionView(region, multiplier);
  const at = bandsAtOnce(width, height, workers.size);
  if (at < 2) return null;
  const bands = bandRows(height, at);
  const jobs = bands.map(({ top, rows }, i): BandJob => {
    const meets = records.filter((p) => p.y1 > top && p.y0 < top + rows);
    return {
      format, width, height, top, rows, first: i === 0, last: i === bands.length - 1, view, background,
      paintedTop: meets.reduce((n, p) => Math.min(n, p.y0), top),
      paintedBottom: meets.reduce((n, p) => Math.max(n, p.y1), top + rows),
      records: meets.map((p) => p.record),
    };
  });
  try {
    const t1 = performance.now();
    const running = jobs.map((j, i) => workers.run(i, j, fonts));
    const posted = performance.now() - t1;
    const out = await Promise.all(running);
    lastSplit = {
      records: t1 - t0, posted, bands: performance.now() - t1,
      paint: Math.max(...out.map((b) => b.ms?.paint ?? 0)), encode: Math.max(...out.map((b) => b.ms?.encode ?? 0)),
    };
    return { width, height, bands: out };
  } catch {
    return null;
  } finally {
    releaseLater();
  }
}

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function ihdr(width: number, height: number): Uint8Array {
  const data = new Uint8Array(13);
  const view = new DataView(data.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  // 8 bits per channel, RGBA, deflate, adaptive filtering, not interlaced: what the browser writes.
  data.set([8, 6, 0, 0, 0], 8);
  return data;
}

/** The PNG file of the bands: an IDAT chunk per band, then one with the joined Adler-32. */
export function pngFile(width: number, height: number, bands: readonly PngBand[]): Blob {
  const parts = [new Uint8Array(SIGNATURE), pngChunk('IHDR', ihdr(width, height)), ...bands.map((b) => b.chunk as Uint8Array<ArrayBuffer>),
    pngChunk('IDAT', joinedCheck(bands.map((b) => ({ data: b.chunk, adler: b.adler, length: b.length })))), pngChunk('IEND', new Uint8Array(0))];
  return new Blob(parts, { type: 'image/png' });
}

/** The PNG of the region painted by the workers, or null when the page must make it itself. */
export async function bandPng(canvas: StaticCanvas, region: ExportRegion, multiplier: number, color: string | null | undefined): Promise<Blob | null> {
  const made = await paintInBands(canvas, region, multiplier, color, 'png');
  if (!made) return null;
  return pngFile(made.width, made.height, made.bands.map((b) => (b as { png: PngBand }).png));
}

/** The PDF image of the region painted by the workers, or null when the page must make it itself. */
export async function bandPdfRaster(canvas: StaticCanvas, region: ExportRegion, multiplier: number, color: string | null | undefined): Promise<PdfRaster | null> {
  const made = await paintInBands(canvas, region, multiplier, color, 'pdf');
  if (!made) return null;
  const bands = made.bands.map((b) => (b as { pdf: PdfBand }).pdf);
  return {
    width: made.width,
    height: made.height,
    rgb: joinBands(bands.map((b) => b.rgb)),
    // As the page's own way: a soft mask only when some pixel is not opaque.
    alpha: bands.every((b) => b.opaque) ? null : joinBands(bands.map((b) => b.alpha)),
  };
}
