import { afterEach, describe, expect, test, vi } from 'vitest';
import { OptionWriters, Write, type WriterParts } from './optionWriters';

type Bag = Record<string, unknown>;

/** An element stand-in: defaults on its prototype, a `set` that logs and stores. */
class Element {
  declare minScaleLimit: number;
  declare dirty: boolean;
  declare width: number;
  declare log: unknown[];
  set(key: string, value: unknown) {
    (this.log ??= []).push([key, value]);
    (this as unknown as Bag)[key] = value;
    return this;
  }
}
Object.assign(Element.prototype, { minScaleLimit: 0.01, dirty: false, width: 10, fill: 'black' });
class Other extends Element {}

const cached = new Set(['width', 'fill', 'dirtyOnly']);
const written = new Set(['radius', 'text']);
const parts: WriterParts = {
  value: (key, value) => (typeof value === 'string' && key !== 'id' ? `<${value}>` : value),
  how: (_klass, skip, key) => {
    if (key === 'type' || skip.includes(key)) return Write.Skip;
    if (written.has(key)) return Write.Set;
    if (key === 'scaleX' || key === 'scaleY') return cached.has(key) ? Write.CachedScale : Write.Scale;
    return cached.has(key) ? Write.Cached : Write.Plain;
  },
};

/** The plain loop the writers stand in for. */
function loop(el: Bag & Element, options: Bag, skip: readonly string[]) {
  for (const key in options) {
    if (key === 'type' || skip.includes(key)) continue;
    const value = parts.value(key, options[key]);
    if (written.has(key) || ((key === 'scaleX' || key === 'scaleY') && !(typeof value === 'number' && value > 0 && value >= el.minScaleLimit))) {
      el.set(key, value);
      continue;
    }
    const changed = el[key] !== value;
    el[key] = value;
    if (changed && cached.has(key)) el.dirty = true;
  }
}

/** An element's own properties in order, its set calls and whether it is dirty. */
const state = (el: Bag) => ({ own: Object.entries(el), dirty: el.dirty });

// Skip lists are told apart by identity, as the callers hold one list per kind.
const none: readonly string[] = [];
const skipText = ['text'];
const skipLeft = ['a'];
const records: [string, Bag, readonly string[]][] = [
  ['plain, cached (changed and unchanged) and set keys', { type: 'X', left: 1, fill: 'red', width: 10, radius: 4, id: 'abc', name: 'n' }, none],
  ['a cached key written with its default only', { width: 10, top: 2 }, none],
  ['a skipped key among others', { text: 'hello', left: 3, radius: 5 }, skipText],
  ['scales: stored, zero, negative, below the least, not a number', { scaleX: 2, scaleY: 0 }, none],
  ['scales below the least one and as text', { scaleX: 0.001, scaleY: '2' }, none],
  ['a negative scale and a large one', { scaleY: -1, scaleX: 1e6 }, none],
  ['keys no name could be written as', { 'a"b': 1, "c'd": 2, 'e\nf': 3, 'g\u2028h': 4, '</script>': 5, '"); throw 1; ("': 6, '\\': 7, '': 8 }, none],
  ['number-like keys, which objects list first', { b: 1, 10: 'ten', 2: 'two', a: 3 }, none],
  ['a key that names the dirty mark, after a changed cached key', { fill: 'blue', dirty: false, dirtyOnly: 1 }, none],
  ['values of every kind', { n: null, u: undefined, o: { deep: [1] }, l: [1, 2], t: true, x: Number.NaN }, none],
];

describe('option writers', () => {
  test.each(records)('%s: written as the loop writes them, from the second record of the shape', (_, record, skip) => {
    const writers = new OptionWriters(parts);
    // The first record of a shape is left to the loop.
    expect(writers.write(new Element() as unknown as Bag, Element, skip, structuredClone(record))).toBe(false);
    for (const klass of [Element, Other]) {
      for (let i = 0; i < 3; i++) {
        const byLoop = new klass() as unknown as Bag & Element;
        loop(byLoop, structuredClone(record), skip);
        const byWriter = new klass() as unknown as Bag & Element;
        const wrote = writers.write(byWriter, klass, skip, structuredClone(record));
        if (klass === Other && i === 0) expect(wrote).toBe(false);
        else {
          expect(wrote).toBe(true);
          expect(state(byWriter)).toEqual(state(byLoop));
          expect(Object.keys(byWriter)).toEqual(Object.keys(byLoop));
        }
      }
    }
  });

  test('a shape is the keys in their order, for one class and one skip list', () => {
    const writers = new OptionWriters(parts);
    const el = () => new Element() as unknown as Bag;
    const wrote = (record: Bag, skip: readonly string[] = none, klass: object = Element) => writers.write(el(), klass, skip, record);
    expect([wrote({ a: 1, b: 2 }), wrote({ a: 3, b: 4 }), wrote({ a: 5, b: 6 })]).toEqual([false, true, true]);
    // The same keys in another order, one key fewer or more, another skip list, another class.
    expect([wrote({ b: 1, a: 2 }), wrote({ a: 1 }), wrote({ a: 1, b: 2, c: 3 }), wrote({ a: 1, b: 2 }, skipLeft), wrote({ a: 1, b: 2 }, [], Other)]).toEqual([false, false, false, false, false]);
    expect(wrote({ b: 1, a: 2 })).toBe(true);
    // A writer never writes a record of another shape.
    const e = el();
    expect(writers.write(e, Element, none, { a: 1, c: 2 })).toBe(false);
    expect(Object.keys(e)).toEqual([]);
  });

  test('past the limit of shapes of a class, records are left to the loop', () => {
    const writers = new OptionWriters(parts);
    const made: boolean[] = [];
    for (let shape = 0; shape < 12; shape++) {
      const record = { [`k${shape}`]: shape };
      writers.write(new Element() as unknown as Bag, Element, none, record);
      made.push(writers.write(new Element() as unknown as Bag, Element, none, record));
    }
    expect(made).toEqual([...Array(8).fill(true), ...Array(4).fill(false)]);
  });

  test('records of a great many keys are left to the loop', () => {
    const writers = new OptionWriters(parts);
    const record = Object.fromEntries(Array.from({ length: 300 }, (_, i) => [`k${i}`, i]));
    expect([1, 2, 3].map(() => writers.write(new Element() as unknown as Bag, Element, none, { ...record }))).toEqual([false, false, false]);
  });

  test('shapes met once each, many of them, are not kept without end', () => {
    const writers = new OptionWriters(parts);
    for (let shape = 0; shape < 10000; shape++) writers.write(new Element() as unknown as Bag, Element, none, { [`k${shape}`]: shape });
    const { buckets } = writers as unknown as { buckets: WeakMap<object, Map<unknown, { seen: Map<string, number> }>> };
    const [bucket] = buckets.get(Element)!.values();
    expect(bucket.seen.size).toBeGreaterThan(0);
    expect(bucket.seen.size).toBeLessThanOrEqual(64);
  });
});

describe('a page that forbids building code', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  test('writes records of a shape met again as any other page', async () => {
    vi.resetModules();
    const refuse = () => {
      throw new EvalError('code generation from strings disallowed');
    };
    vi.stubGlobal('Function', refuse);
    vi.stubGlobal('eval', refuse);
    const { OptionWriters: Fresh } = await import('./optionWriters');
    const writers = new Fresh(parts);
    const results = [1, 2, 3].map((n) => {
      const el = new Element() as unknown as Bag;
      return [writers.write(el, Element, none, { a: n }), el.a];
    });
    expect(results).toEqual([[false, undefined], [true, 2], [true, 3]]);
  });
});
