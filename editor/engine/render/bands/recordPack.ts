// Draw records packed into one array of numbers and one list of strings, so that a whole
// scene's records travel to each worker as a copy of bytes rather than as ten thousand objects
// cloned one by one. Each record is packed with the rows band it may paint in, in scene units.
import type { DrawRecord, Outline } from '../drawRecords';

const KINDS = ['rect', 'ellipse', 'path', 'text'] as const;
const CAPS: CanvasLineCap[] = ['butt', 'round', 'square'];
const JOINS: CanvasLineJoin[] = ['miter', 'round', 'bevel'];

/** A record with the scene's vertical extent it may paint in (edge smoothing aside). */
export interface Extent {
  record: DrawRecord;
  y0: number;
  y1: number;
}

/** Packs records one by one; `done` gives the packed scene. */
export class RecordPacker {
  /** The numbers so far, written straight into a buffer that doubles as it fills. */
  private buf = new Float64Array(4096);
  private size = 0;
  private strings: string[] = [];
  private index = new Map<string, number>();
  count = 0;

  private str(s: string | null): number {
    if (s === null) return -1;
    let i = this.index.get(s);
    if (i === undefined) {
      i = this.strings.length;
      this.strings.push(s);
      this.index.set(s, i);
    }
    return i;
  }

  /** Room for `n` more numbers. */
  private room(n: number): Float64Array {
    if (this.size + n > this.buf.length) {
      const grown = new Float64Array(Math.max(this.buf.length * 2, this.size + n));
      grown.set(this.buf.subarray(0, this.size));
      this.buf = grown;
    }
    return this.buf;
  }

  private push(...values: number[]) {
    const b = this.room(values.length);
    for (let i = 0; i < values.length; i++) b[this.size++] = values[i];
  }

  private list(v: readonly number[] | null) {
    if (v === null) {
      this.push(-1);
      return;
    }
    const b = this.room(v.length + 1);
    b[this.size++] = v.length;
    for (let i = 0; i < v.length; i++) b[this.size++] = v[i];
  }

  private outline(r: Outline) {
    const cap = CAPS.indexOf(r.cap);
    const join = JOINS.indexOf(r.join);
    if (cap < 0 || join < 0) throw new Error('unknown line style');
    this.push(this.str(r.fill), this.str(r.stroke), this.str(r.fillRule), r.strokeFirst ? 1 : 0, r.strokeWidth, cap, join, r.miter, r.dashOffset);
    this.list(r.dash);
  }

  add(r: DrawRecord, y0: number, y1: number) {
    this.count++;
    this.push(KINDS.indexOf(r.kind), y0, y1, r.m[0], r.m[1], r.m[2], r.m[3], r.m[4], r.m[5], r.opacity);
    switch (r.kind) {
      case 'rect':
        this.outline(r);
        this.push(r.w, r.h, r.rx, r.ry);
        break;
      case 'ellipse':
        this.outline(r);
        this.push(r.rx, r.ry);
        break;
      case 'path':
        this.outline(r);
        this.push(this.str(r.letters), r.l, r.t);
        this.list(r.numbers);
        this.list(r.polygon);
        break;
      case 'text':
        this.push(this.str(r.font), this.str(r.fill), r.lines.length);
        for (let i = 0; i < r.lines.length; i++) this.push(this.str(r.lines[i]), r.xs[i], r.ys[i]);
        break;
    }
  }

  done(): PackedRecords {
    return { count: this.count, numbers: this.buf.slice(0, this.size), strings: this.strings };
  }
}

export interface PackedRecords {
  count: number;
  numbers: Float64Array;
  strings: string[];
}

/**
 * Where each packed record starts and the rows band it may paint in, found in one pass that
 * makes no record: a worker then makes only the records its bands meet.
 */
export interface PackedIndex {
  count: number;
  starts: Uint32Array;
  /** Each record's extent: y0, y1, y0, y1... */
  extents: Float64Array;
}

/** Numbers a record's outline takes before its dash list, and the record's own fixed numbers. */
const OUTLINE_FIXED = 9;
const HEAD = 10;

export function indexRecords(p: PackedRecords): PackedIndex {
  const v = p.numbers;
  const starts = new Uint32Array(p.count);
  const extents = new Float64Array(p.count * 2);
  let k = 0;
  // A list's length and its numbers (a length below zero stands for no list).
  const skipList = () => {
    const len = v[k++];
    if (len > 0) k += len;
  };
  for (let i = 0; i < p.count; i++) {
    if (k + HEAD > v.length) throw new Error('packed records cut short');
    starts[i] = k;
    const kind = KINDS[v[k]];
    extents[2 * i] = v[k + 1];
    extents[2 * i + 1] = v[k + 2];
    k += HEAD;
    if (kind === 'text') {
      k += 3 + 3 * v[k + 2];
    } else {
      k += OUTLINE_FIXED;
      skipList();
      if (kind === 'rect') k += 4;
      else if (kind === 'ellipse') k += 2;
      else if (kind === 'path') {
        k += 3;
        skipList();
        skipList();
      } else throw new Error('unknown record kind');
    }
  }
  if (k !== v.length) throw new Error('packed records do not add up');
  return { count: p.count, starts, extents };
}

/** The record packed from `start` on. */
export function recordAt(p: PackedRecords, start: number): DrawRecord {
  const v = p.numbers;
  const s = p.strings;
  let k = start;
  const str = () => {
    const i = v[k++];
    return i < 0 ? null : s[i];
  };
  const list = (): number[] | null => {
    const len = v[k++];
    if (len < 0) return null;
    const out = new Array<number>(len);
    for (let j = 0; j < len; j++) out[j] = v[k + j];
    k += len;
    return out;
  };
  const outline = (m: number[], opacity: number): Outline => ({
    m, opacity, fill: str(), stroke: str(), fillRule: str()!, strokeFirst: v[k++] === 1, strokeWidth: v[k++],
    cap: CAPS[v[k++]], join: JOINS[v[k++]], miter: v[k++], dashOffset: v[k++], dash: list()!,
  });
  const kind = KINDS[v[k]];
  const m = [v[k + 3], v[k + 4], v[k + 5], v[k + 6], v[k + 7], v[k + 8]];
  const opacity = v[k + 9];
  k += HEAD;
  if (kind === 'rect') {
    const o = outline(m, opacity);
    return { kind, ...o, w: v[k], h: v[k + 1], rx: v[k + 2], ry: v[k + 3] };
  }
  if (kind === 'ellipse') {
    const o = outline(m, opacity);
    return { kind, ...o, rx: v[k], ry: v[k + 1] };
  }
  if (kind === 'path') {
    const o = outline(m, opacity);
    const letters = str()!;
    const l = v[k++];
    const t = v[k++];
    const numbers = list()!;
    return { kind, ...o, letters, l, t, numbers, polygon: list() };
  }
  const font = str()!;
  const fill = str()!;
  const n = v[k++];
  const lines: string[] = [];
  const xs: number[] = [];
  const ys: number[] = [];
  for (let j = 0; j < n; j++) {
    lines.push(str()!);
    xs.push(v[k++]);
    ys.push(v[k++]);
  }
  return { kind, m, opacity, font, fill, lines, xs, ys };
}

/** The records as packed, bottom first, each with its extent. */
export function unpackRecords(p: PackedRecords): Extent[] {
  const { count, starts, extents } = indexRecords(p);
  const out: Extent[] = [];
  for (let i = 0; i < count; i++) out.push({ record: recordAt(p, starts[i]), y0: extents[2 * i], y1: extents[2 * i + 1] });
  return out;
}
