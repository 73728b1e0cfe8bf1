// Writers of a record's keys onto a new element, one per shape of record. Records of a kind
// come in a few shapes (the same keys in the same order), so for a shape met again the way each
// of its keys is written is worked out once, and its records are written by one loop over that
// list, without asking for every key of every record how it is written. The loop does, key for
// key, what the caller's loop does.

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

interface Shape {
  keys: string[];
  /** How each of `keys` is written. */
  writes: Write[];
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

function sameKeys(keys: string[], options: Bag): boolean {
  let i = 0;
  for (const key in options) {
    if (keys[i] !== key) return false;
    i++;
  }
  return i === keys.length;
}

function writeShape(el: Bag, options: Bag, shape: Shape, value: WriterParts['value']) {
  const { keys, writes } = shape;
  for (let i = 0; i < keys.length; i++) {
    const how = writes[i];
    if (how === Write.Skip) continue;
    const key = keys[i];
    const v = value(key, options[key]);
    if (how === Write.Set || ((how === Write.Scale || how === Write.CachedScale) && !(typeof v === 'number' && v > 0 && v >= (el.minScaleLimit as number)))) {
      (el as Bag & { set(key: string, value: unknown): unknown }).set(key, v);
      continue;
    }
    if (how === Write.Cached || how === Write.CachedScale) {
      const changed = el[key] !== v;
      el[key] = v;
      if (changed) el.dirty = true;
    } else {
      el[key] = v;
    }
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
    let bySkip = this.buckets.get(klass);
    if (!bySkip) this.buckets.set(klass, (bySkip = new Map()));
    let bucket = bySkip.get(skip);
    if (!bucket) bySkip.set(skip, (bucket = { shapes: [], seen: new Map() }));
    const shapes = bucket.shapes;
    for (let i = 0; i < shapes.length; i++) {
      if (sameKeys(shapes[i].keys, options)) {
        writeShape(el, options, shapes[i], this.parts.value);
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
    const shape = { keys, writes: keys.map((key) => this.parts.how(klass, skip, key)) };
    shapes.push(shape);
    writeShape(el, options, shape, this.parts.value);
    return true;
  }
}
