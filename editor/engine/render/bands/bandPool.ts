// Export pictures painted in bands by a pool of workers, side by side: the page turns the
// elements into draw records once, each worker paints the records that meet its band, reads
// and deflates its own rows, and the page joins the bands into one PNG file or PDF image.
// Whatever a worker cannot paint exactly as the page would (an element the fast drawing hands
// to its own render, a font the page did not load from a file) leaves the export to the page's
// own way, as does a browser without workers or a worker that fails.
import type { FabricObject, StaticCanvas } from 'fabric';
import type { DrawRecord } from '../engine/render/drawRecords';
import { elementRecord, layerUnchanged } from '../engine/render/fastPaint';
import { cornerBox, paintReach } from '../engine/library/offscreen';
import type { BandJob, BandOutput, FontSource, HeldScene, PdfBand, PngBand, ViewJob } from './bandJob';
import { joinBands, joinedCheck, pngChunk } from './bandStream';
import { isOverlayObject } from './canvasRegions';
import type { PdfRaster } from './pdfRaster';
import { pixelSize, type ExportRegion } from './region';
import { pictureBackground, regionView, withPictureView } from './render';

const MAX_WORKERS = 8;
// Below this many rows a band's painting and messages cost more than they save.
const MIN_BAND_ROWS = 64;
// Rows painted below the lowest point an element may reach, for edge smoothing.
const EDGE_ROWS = 4;
/**
 * A band is painted on a surface of the whole picture's width and of its rows down to where the
 * band's elements reach, the whole picture's where a tall element meets every band: the budget
 * counts each band at work at once as a whole picture, so a large picture gets fewer bands, and
 * one that would get a single band is drawn by the page.
 */
export const SURFACE_BUDGET = 1024 * 2 ** 20;
/** Workers left idle this long are let go. */
const IDLE_MS = 60000;

type Pending = { resolve: (r: BandOutput) => void; reject: (e: unknown) => void };
type Reply = { id: number; out?: BandOutput; error?: string };

export class BandPool {
  private readonly workers: Worker[] = [];
  private readonly pending = new Map<number, Pending>();
  private nextId = 0;
  /** Set once a worker could not load or died: the pool is of no more use. */
  broken = false;

  constructor(size: number, make: () => Worker) {
    for (let i = 0; i < size; i++) {
      const w = make();
      w.onmessage = (e: MessageEvent<Reply>) => {
        const p = this.pending.get(e.data.id);
        this.pending.delete(e.data.id);
        if (!p) return;
        if (e.data.out) p.resolve(e.data.out);
        else p.reject(new Error(e.data.error ?? 'band failed'));
      };
      w.onerror = (e) => this.fail(e);
      w.onmessageerror = (e) => this.fail(e);
      this.workers.push(w);
    }
  }

  get size() {
    return this.workers.length;
  }

  /** A worker that fails fails every band in flight, so no export waits for ever. */
  private fail(e: unknown) {
    this.broken = true;
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const p of waiting) p.reject(e);
  }

  /** Band `index` of every picture goes to the same worker, whose surface then holds only those rows. */
  run(index: number, job: BandJob | ViewJob, fonts: FontSource[]): Promise<BandOutput> {
    const id = this.nextId++;
    const worker = this.workers[index % this.workers.length];
    return new Promise<BandOutput>((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      worker.postMessage('scene' in job ? { id, viewJob: job, fonts } : { id, job, fonts });
    });
  }

  /** Hands every worker its own copy of the scene's packed records, which view jobs then paint from. */
  holdScene(scene: HeldScene) {
    for (const w of this.workers) {
      const numbers = scene.packed.numbers.slice();
      w.postMessage({ scene: { ...scene, packed: { ...scene.packed, numbers } } }, [numbers.buffer]);
    }
  }

  get idle() {
    return this.pending.size === 0;
  }

  close() {
    for (const w of this.workers) w.terminate();
    this.fail(new Error('closed'));
  }
}

const makeWorker = () => new Worker(new URL('./bandPaint.worker.ts', import.meta.url), { type: 'module' });

let pool: BandPool | null = null;
let workersFail = false;
let idleTimer: ReturnType<typeof setTimeout> | undefined;

/** The page's pool of band workers, or null where there are none. */
export function bandPool(): BandPool | null {
  if (workersFail || typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined') return null;
  if (pool?.broken) {
    pool.close();
    pool = null;
    // A worker that cannot load or dies would fail every export the same way.
    workersFail = true;
    return null;
  }
  try {
    pool ??= new BandPool(Math.max(1, Math.min(MAX_WORKERS, navigator.hardwareConcurrency || 4)), makeWorker);
  } catch {
    workersFail = true;
    return null;
  }
  return pool;
}

export function releaseLater() {
  clearTimeout(idleTimer);
  idleTimer = setTimeout(() => {
    if (pool && pool.idle) {
      pool.close();
      pool = null;
    }
  }, IDLE_MS);
}

/** A small picture of plain shapes that runs every step a band takes. */
export function warmUpJob(format: BandJob['format']): BandJob {
  const width = 1024;
  const height = 96;
  const records: DrawRecord[] = [];
  for (let i = 0; i < 24; i++) {
    const paint = {
      m: [1, 0, 0, 1, 24 + i * 41, 30 + (i % 3) * 17], opacity: i % 4 ? 1 : 0.5, fill: i % 2 ? '#3b82f6' : null, stroke: '#1e1e1e',
      fillRule: 'nonzero', strokeFirst: false, strokeWidth: 2, cap: 'butt', join: 'miter', miter: 4, dash: [], dashOffset: 0,
    } as const;
    records.push(i % 2 ? { kind: 'rect', ...paint, w: 30, h: 20, rx: 0, ry: 0 } : { kind: 'ellipse', ...paint, rx: 15, ry: 10 });
  }
  return {
    format, width, height, top: 0, rows: height, paintedTop: 0, paintedBottom: height, first: true, last: true,
    view: [1, 0, 0, 1, 0, 0], background: '#0a0a0c', records,
  };
}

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

/** Test hook: the pool the next exports use (null: none), and whether the workers count as failed. */
export function setBandPool(next: BandPool | null, failed = false) {
  if (pool && pool !== next) pool.close();
  pool = next;
  workersFail = failed;
}

/** A record with the device rows its element may paint, top included, bottom excluded. */
interface Placed {
  record: DrawRecord;
  y0: number;
  y1: number;
}

/**
 * The vertical extent (scene units) the element may paint in, from its box, its paint's reach
 * with `edge` more and, for a path, every point it traces.
 */
export function sceneRows(o: FabricObject, r: DrawRecord, edge: number): [number, number] {
  const box = cornerBox(o);
  const reach = paintReach(o, edge);
  let top = box.y0 - reach;
  let bottom = box.y1 + reach;
  if (r.kind === 'path') {
    const { m, numbers, l, t } = r;
    const stroke = reach;
    for (let i = 0; i + 1 < numbers.length; i += 2) {
      const y = m[1] * (numbers[i] + l) + m[3] * (numbers[i + 1] + t) + m[5];
      if (y - stroke < top) top = y - stroke;
      if (y + stroke > bottom) bottom = y + stroke;
    }
  }
  return [top, bottom];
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

const unquote = (s: string) => s.trim().replace(/^(['"])(.*)\1$/, '$2');

/** The page's font-face rules that name one file each, with that file's address. */
function faceRules(): FontSource[] {
  const out: FontSource[] = [];
  for (const sheet of Array.from(document.styleSheets)) {
    let rules: CSSRuleList;
    try {
      rules = sheet.cssRules;
    } catch {
      continue;
    }
    for (const rule of Array.from(rules)) {
      if (!(rule instanceof CSSFontFaceRule)) continue;
      const st = rule.style;
      const urls = [...st.getPropertyValue('src').matchAll(/url\(\s*(['"]?)([^'")]+)\1\s*\)/g)].map((m) => m[2]);
      if (urls.length !== 1) continue;
      out.push({
        family: unquote(st.getPropertyValue('font-family')),
        url: new URL(urls[0], sheet.href ?? document.baseURI).href,
        style: st.getPropertyValue('font-style') || 'normal',
        weight: st.getPropertyValue('font-weight') || 'normal',
        stretch: st.getPropertyValue('font-stretch') || 'normal',
        unicodeRange: st.getPropertyValue('unicode-range') || 'U+0-10FFFF',
      });
    }
  }
  return out;
}

/**
 * The font files the workers must load so their texts look as the page's do, or null when a
 * text names a face of the page that a worker cannot load the same way (not loaded here yet,
 * or not from a file of a style sheet).
 */
export function fontsFor(records: readonly DrawRecord[]): FontSource[] | null {
  const fonts = records.filter((r) => r.kind === 'text').map((r) => (r as { font: string }).font);
  if (!fonts.length) return [];
  const named = (family: string) => fonts.some((f) => f.toLowerCase().includes(family.toLowerCase()));
  const rules = faceRules();
  const out: FontSource[] = [];
  for (const face of Array.from(document.fonts)) {
    const family = unquote(face.family);
    if (!named(family)) continue;
    if (face.status !== 'loaded') return null;
    const own = rules.filter((r) => r.family === family);
    if (!own.length) return null;
    for (const r of own) if (!out.includes(r)) out.push(r);
  }
  return out;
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

/** The picture's rows in bands, one per worker unless the bands would be too thin. */
export function bandRows(height: number, workers: number): { top: number; rows: number }[] {
  const count = Math.max(1, Math.min(workers, Math.floor(height / MIN_BAND_ROWS)));
  const per = Math.ceil(height / count);
  const out: { top: number; rows: number }[] = [];
  for (let y = 0; y < height; y += per) out.push({ top: y, rows: Math.min(per, height - y) });
  return out;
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

/** A band of the view painted by a worker: its first row, and its rows as a bitmap. */
export interface ViewBand {
  top: number;
  bitmap: ImageBitmap;
}

let warmedFor: BandPool | null = null;

/**
 * Starts the workers for the view, if there are any, and runs a small view band through each,
 * so that the first redraw at rest finds them loaded.
 */
export function prepareViewWorkers(): void {
  const workers = bandPool();
  if (!workers) return;
  if (warmedFor !== workers) {
    warmedFor = workers;
    for (let i = 0; i < workers.size; i++) {
      workers.run(i, warmUpJob('view'), []).then((out) => (out as { view?: ImageBitmap }).view?.close(), () => undefined);
    }
  }
  releaseLater();
}
