// The page's pool of band workers, shared by the view at rest and the picture exports: each
// worker paints bands of draw records (bandJob.ts). Also what both ask of a band: the rows an
// element may paint, a picture's rows in bands and the font files a worker must load.
import type { FabricObject } from 'fabric';
import type { DrawRecord } from '../drawRecords';
import { cornerBox, paintReach } from '../../library/offscreen';
import type { BandJob, BandOutput, FontSource, HeldScene, ViewJob } from './bandJob';

const MAX_WORKERS = 8;
// Below this many rows a band's painting and messages cost more than they save.
const MIN_BAND_ROWS = 64;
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

/** Test hook: the pool the next exports use (null: none), and whether the workers count as failed. */
export function setBandPool(next: BandPool | null, failed = false) {
  if (pool && pool !== next) pool.close();
  pool = next;
  workersFail = failed;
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

/** The picture's rows in bands, one per worker unless the bands would be too thin. */
export function bandRows(height: number, workers: number): { top: number; rows: number }[] {
  const count = Math.max(1, Math.min(workers, Math.floor(height / MIN_BAND_ROWS)));
  const per = Math.ceil(height / count);
  const out: { top: number; rows: number }[] = [];
  for (let y = 0; y < height; y += per) out.push({ top: y, rows: Math.min(per, height - y) });
  return out;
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
