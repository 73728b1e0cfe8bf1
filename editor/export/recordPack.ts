// Draw records packed into one array of numbers and one list of strings, so that a whole
// scene's records travel to each worker as a copy of bytes rather than as ten thousand objects
// cloned one by one. Each record is packed with the rows band it may paint in, in scene units.
import type { DrawRecord, Outline } from '../engine/drawRecords';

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
  private nums: number[] = [];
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

  private list(v: readonly number[] | null) {
    const n = this.nums;
    if (v === null) {
      n.push(-1);
      return;
    }
    n.push(v.length);
    for (let i = 0; i < v.length; i++) n.push(v[i]);
  }

  private outline(r: Outline) {
    const cap = CAPS.indexOf(r.cap);
    const join = JOINS.indexOf(r.join);
    if (cap < 0 || join < 0) throw new Error('unknown line style');
    this.nums.push(this.str(r.fill), this.str(r.stroke), this.str(r.fillRule), r.strokeFirst ? 1 : 0, r.strokeWidth, cap, join, r.miter, r.dashOffset);
    this.list(r.dash);
  }

  add(r: DrawRecord, y0: number, y1: number) {
    const n = this.nums;
    this.count++;
    n.push(KINDS.indexOf(r.kind), y0, y1, r.m[0], r.m[1], r.m[2], r.m[3], r.m[4], r.m[5], r.opacity);
    switch (r.kind) {
      case 'rect':
        this.outline(r);
        n.push(r.w, r.h, r.rx, r.ry);
        break;
      case 'ellipse':
        this.outline(r);
        n.push(r.rx, r.ry);
        break;
      case 'path':
        this.outline(r);
        n.push(this.str(r.letters), r.l, r.t);
        this.list(r.numbers);
        this.list(r.polygon);
        break;
      case 'text':
        n.push(this.str(r.font), this.str(r.fill), r.lines.length);
        for (let i = 0; i < r.lines.length; i++) n.push(this.str(r.lines[i]), r.xs[i], r.ys[i]);
        break;
    }
  }

  done(): PackedRecords {
    return { count: this.count, numbers: new Float64Array(this.nums), strings: this.strings };
  }
}

export interface PackedRecords {
  count: number;
  numbers: Float64Array;
  strings: string[];
}

/** The records as packed, bottom first, each with its extent. */
export function unpackRecords(p: PackedRecords): Extent[] {
  const v = p.numbers;
  const s = p.strings;
  let k = 0;
  const str = () => {
    const i = v[k++];
    return i < 0 ? null : s[i];
  };
  const list = (): number[] | null => {
    const len = v[k++];
    if (len < 0) return null;
    const out = Array.from(v.subarray(k, k + len));
    k += len;
    return out;
  };
  const outline = (m: number[], opacity: number): Outline => ({
    m, opacity, fill: str(), stroke: str(), fillRule: str()!, strokeFirst: v[k++] === 1, strokeWidth: v[k++],
    cap: CAPS[v[k++]], join: JOINS[v[k++]], miter: v[k++], dashOffset: v[k++], dash: list()!,
  });
  const out: Extent[] = [];
  for (let i = 0; i < p.count; i++) {
    const kind = KINDS[v[k]];
    const y0 = v[k + 1];
    const y1 = v[k + 2];
    const m = Array.from(v.subarray(k + 3, k + 9));
    const opacity = v[k + 9];
    k += 10;
    let record: DrawRecord;
    if (kind === 'rect') {
      const o = outline(m, opacity);
      record = { kind, ...o, w: v[k], h: v[k + 1], rx: v[k + 2], ry: v[k + 3] };
      k += 4;
    } else if (kind === 'ellipse') {
      const o = outline(m, opacity);
      record = { kind, ...o, rx: v[k], ry: v[k + 1] };
      k += 2;
    } else if (kind === 'path') {
      const o = outline(m, opacity);
      const letters = str()!;
      const l = v[k++];
      const t = v[k++];
      const numbers = list()!;
      record = { kind, ...o, letters, l, t, numbers, polygon: list() };
    } else {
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
      record = { kind, m, opacity, font, fill, lines, xs, ys };
    }
    out.push({ record, y0, y1 });
  }
  return out;
}
