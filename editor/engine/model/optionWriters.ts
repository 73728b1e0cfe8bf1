// Writers of a record's keys onto a new element, one per shape of record. A loop that writes
// `el[key]` for every key of every record goes through the engine's slowest kind of property
// store, one that cannot learn the element's layout, some forty times an element. Records of a
// kind come in a few shapes (the same keys in the same order), so for a shape met again a
// function is built whose writes name their keys, and each of its stores learns the layout once.
// The function does, key for key, what the loop does.

type Bag = Record<string, unknown>;

/** How the loop writes a key: left out, through the library's `set`, or stored. */
export const enum Write {
  Skip,
  /** Through the element's `set`. */
  Set,
  Plain,
  /** Stored; the element is marked dirty when the value changed. */
  Cached,
  /** A scale: stored (as `Plain`) when it is a number above zero and the least scale, else through `set`. */
  Scale,
  /** A scale stored as `Cached`. */
  CachedScale,
}

/** The loop's own steps, which a writer takes over. */
export interface WriterParts {
  /** The value the loop writes for `key` (a kept copy of a short text); the writers call it. */
  value(key: string, value: unknown): unknown;
  /** How the loop writes `key` on an element of `klass` that skips `skip`: the same every time. */
  how(klass: object, skip: readonly string[], key: string): Write;
}

export type Writer = (el: Bag, options: Bag) => void;

interface Shape {
  keys: string[];
  write: Writer;
}

/** Shapes built per element class and list of skipped keys; past this the loop writes. */
const MAX_SHAPES = 8;
/** A shape is built once it has been met this many times (a one-off record is not worth it). */
const BUILD_AFTER = 2;
/** Shapes met but not built yet, per class and skip list; forgotten when full. */
const MAX_PENDING = 64;
/** A record of more keys than any element has (a made-up file) is left to the loop. */
const MAX_KEYS = 256;

interface Bucket {
  shapes: Shape[];
  seen: Map<string, number>;
}

let building = true;

function sameKeys(keys: string[], options: Bag): boolean {
  let i = 0;
  for (const key in options) {
    if (keys[i] !== key) return false;
    i++;
  }
  return i === keys.length;
}

function build(keys: string[], how: (key: string) => Write, parts: WriterParts): Writer | null {
  const lines = ['"use strict";', 'return function write(el, o) {', 'let v, c;'];
  for (const key of keys) {
    const k = JSON.stringify(key);
    const kind = how(key);
    if (kind === Write.Skip) continue;
    lines.push(`v = value(${k}, o[${k}]);`);
    if (kind === Write.Set) {
      lines.push(`el.set(${k}, v);`);
      continue;
    }
    const store = kind === Write.Cached || kind === Write.CachedScale ? `{ c = el[${k}] !== v; el[${k}] = v; if (c) el.dirty = true; }` : `el[${k}] = v;`;
    if (kind === Write.Scale || kind === Write.CachedScale) lines.push(`if (typeof v === "number" && v > 0 && v >= el.minScaleLimit) ${store} else el.set(${k}, v);`);
    else lines.push(store);
  }
  lines.push('};');
  try {
    return new Function('value', lines.join('\n'))(parts.value) as Writer;
  } catch {
    // A page that forbids building code (a content policy) keeps the loop.
    building = false;
    return null;
  }
}

/** The writers of one loop. */
export class OptionWriters {
  private readonly buckets = new WeakMap<object, Map<readonly string[], Bucket>>();

  constructor(private readonly parts: WriterParts) {}

  /**
   * Writes `options` onto `el` with the writer of its shape and answers true; false, writing
   * nothing, when there is none (yet): the caller's loop writes then.
   */
  write(el: Bag, klass: object, skip: readonly string[], options: Bag): boolean {
    if (!building) return false;
    let bySkip = this.buckets.get(klass);
    if (!bySkip) this.buckets.set(klass, (bySkip = new Map()));
    let bucket = bySkip.get(skip);
    if (!bucket) bySkip.set(skip, (bucket = { shapes: [], seen: new Map() }));
    const shapes = bucket.shapes;
    for (let i = 0; i < shapes.length; i++) {
      if (sameKeys(shapes[i].keys, options)) {
        shapes[i].write(el, options);
        return true;
      }
    }
    if (shapes.length >= MAX_SHAPES) return false;
    const keys: string[] = [];
    for (const key in options) if (keys.push(key) > MAX_KEYS) return false;
    const id = keys.join('\n');
    const met = (bucket.seen.get(id) ?? 0) + 1;
    if (met < BUILD_AFTER) {
      if (bucket.seen.size >= MAX_PENDING) bucket.seen.clear();
      bucket.seen.set(id, met);
      return false;
    }
    bucket.seen.delete(id);
    const write = build(keys, (key) => this.parts.how(klass, skip, key), this.parts);
    if (!write) return false;
    shapes.push({ keys, write });
    write(el, options);
    return true;
  }
}
