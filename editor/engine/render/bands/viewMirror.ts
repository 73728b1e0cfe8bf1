// The scene's draw records held by the band workers from one view to the next. A redraw at
// rest then hands the workers only the view (and which elements it shows), not ten thousand
// records: the records are made again, a part at a time between the page's other work, only
// after the elements changed, and handed over packed, as one copy of bytes per worker.
import type { FabricObject } from 'fabric';
import type { DrawRecord } from '../drawRecords';
import { elementRecord, layerUnchanged } from '../fastPaint';
import { bandPool, bandRows, fontsFor, releaseLater, sceneRows, type BandPool, type ViewBand } from './bandPool';
import type { FontSource } from './bandJob';
import { RecordPacker } from './recordPack';

/** Making time of one part of the records before the page gets its turn. */
const PART_MS = 8;
/** Elements made between two looks at the clock. */
const PART_STEP = 64;

/** Versions of the scenes handed to the pool, one count for every canvas, so a worker never takes one canvas's scene for another's. */
let nextScene = 0;

interface Held {
  /** The elements' version (the caller's count of changes) the records were made at, and the elements. */
  version: number;
  objects: readonly FabricObject[];
  /** The version of the scene the workers hold, the element each record is of, the fonts its texts need. */
  scene: number;
  indices: number[];
  fonts: FontSource[];
  pool: BandPool;
}

interface Making {
  version: number;
  objects: readonly FabricObject[];
  current: () => number;
  packer: RecordPacker;
  indices: number[];
  texts: DrawRecord[];
  next: number;
  pool: BandPool;
}

/** Where the last view painted from the held scene took its time (read by benches). */
export interface ViewSplit {
  /** Finding the elements shown and handing the bands over, on the page. */
  posted: number;
  /** The wait for every band, and the slowest band's painting in its worker. */
  bands: number;
  paint: number;
}

const same = (a: readonly FabricObject[], b: readonly FabricObject[]) => a.length === b.length && a.every((o, i) => o === b[i]);

export class ViewMirror {
  private held: Held | null = null;
  private making: Making | null = null;
  private turns: MessageChannel | null = null;
  /** A version whose elements the workers cannot paint (an element only its own render draws): not tried again. */
  private refused = -1;
  lastSplit: ViewSplit | null = null;

  /** Whether the workers hold the records of these elements as they were at `version`. */
  holds(objects: readonly FabricObject[], version: number): boolean {
    const h = this.held;
    return !!h && h.version === version && !h.pool.broken && bandPool() === h.pool && same(h.objects, objects);
  }

  forget() {
    this.held = null;
    this.stop();
  }

  /**
   * Makes the elements' records, a part at a time with the page's turn between parts, and hands
   * them to the workers; given up once `current()` is no longer `version`.
   */
  prepare(objects: readonly FabricObject[], version: number, current: () => number) {
    if (this.holds(objects, version) || this.refused === version) return;
    if (this.making && this.making.version === version && same(this.making.objects, objects)) return;
    this.stop();
    if (!layerUnchanged()) return;
    const pool = bandPool();
    if (!pool) return;
    this.making = { version, objects: objects.slice(), current, packer: new RecordPacker(), indices: [], texts: [], next: 0, pool };
    this.turn();
  }

  private turn() {
    if (!this.turns) {
      this.turns = new MessageChannel();
      this.turns.port1.onmessage = () => this.part();
    }
    this.turns.port2.postMessage(0);
  }

  private stop() {
    this.making = null;
    if (this.turns) {
      this.turns.port1.close();
      this.turns.port2.close();
      this.turns = null;
    }
  }

  private refuse(version: number) {
    this.refused = version;
    this.stop();
  }

  private part() {
    const m = this.making;
    if (!m) return;
    if (m.current() !== m.version || m.pool.broken) {
      this.stop();
      return;
    }
    const start = performance.now();
    const { objects } = m;
    try {
      do {
        const to = Math.min(objects.length, m.next + PART_STEP);
        for (let i = m.next; i < to; i++) {
          const o = objects[i];
          // Left in whether or not the view shows it: the view's own test is made at each view.
          const r = elementRecord(o, true, false);
          if (r === 'layer') {
            this.refuse(m.version);
            return;
          }
          if (!r) continue;
          const [y0, y1] = sceneRows(o, r, 0);
          m.packer.add(r, y0, y1);
          m.indices.push(i);
          if (r.kind === 'text') m.texts.push(r);
        }
        m.next = to;
      } while (m.next < objects.length && performance.now() - start < PART_MS);
    } catch {
      this.refuse(m.version);
      return;
    }
    if (m.next < objects.length) {
      this.turn();
      return;
    }
    const fonts = fontsFor(m.texts);
    if (!fonts) {
      this.refuse(m.version);
      return;
    }
    const scene = ++nextScene;
    m.pool.holdScene({ version: scene, packed: m.packer.done(), fonts });
    this.held = { version: m.version, objects: m.objects, scene, indices: m.indices, fonts, pool: m.pool };
    this.stop();
  }

  /**
   * The view of the held elements, `view` being the whole transform from scene units to the
   * view's device pixels (a scale and a move), painted in bands by the workers, each on a
   * surface of the view's size so every element lands on the same pixels as on the view's own
   * bitmap. Null when the page must draw it itself: the scene not held, a worker that fails.
   */
  async paint(objects: readonly FabricObject[], version: number, view: readonly number[], width: number, height: number): Promise<ViewBand[] | null> {
    const h = this.held;
    if (!h || !this.holds(objects, version)) return null;
    if (!(width >= 1 && height >= 1) || view[1] !== 0 || view[2] !== 0 || view[0] !== view[3]) return null;
    const t0 = performance.now();
    const shown = new Uint8Array(h.indices.length);
    h.indices.forEach((k, j) => {
      const o = objects[k];
      // What the layer's own list draw leaves out at this view.
      shown[j] = !o.group && o.canvas && o.canvas.skipOffscreen && !o.isOnScreen() ? 0 : 1;
    });
    const bands = bandRows(height, h.pool.size);
    const running = bands.map(({ top, rows }, i) => h.pool.run(i, { scene: h.scene, width, height, top, rows, view, shown }, h.fonts));
    const t1 = performance.now();
    // Every answer is awaited, so that none of their bitmaps is left open when one fails.
    const answers = await Promise.allSettled(running);
    releaseLater();
    const out: ViewBand[] = [];
    let failed = false;
    answers.forEach((a, i) => {
      const bitmap = a.status === 'fulfilled' ? (a.value as { view?: ImageBitmap }).view : undefined;
      if (bitmap) out.push({ top: bands[i].top, bitmap });
      else failed = true;
    });
    if (failed) {
      for (const b of out) b.bitmap.close();
      // Made again before it is used again.
      if (this.held === h) this.held = null;
      return null;
    }
    this.lastSplit = {
      posted: t1 - t0, bands: performance.now() - t1,
      paint: Math.max(...answers.map((a) => (a.status === 'fulfilled' ? a.value.ms?.paint ?? 0 : 0))),
    };
    return out;
  }
}
