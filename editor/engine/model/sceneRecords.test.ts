import { describe, expect, test } from 'vitest';
import { canonicalType, cleanRecord, HeldValue, isInlineImage, sceneRecords, UnknownTypeError, WrongKindError, type ElementType } from './sceneRecords';
import { OutOfBoundsError } from './recordBounds';
import { ID_ALPHABET, randomId, randomIds } from '../core/ids';

const methods = new Set(['render', 'toObject', 'set']);
// Members the canvas layer gives its elements: a record must not set them.
const members = new Set(['controls', 'aCoords', 'lockMovementX', 'excludeFromExport', 'points', 'version', 'path', 'left']);
const opts = () => ({
  isMethodKey: (_t: string, k: string) => methods.has(k),
  isMemberKey: (_t: string, k: string) => members.has(k),
  patternSources: new Set<string>(),
});
const PNG = 'data:image/png;base64,iVBORw0KGgo=';

describe('canonicalType', () => {
  test.each([
    ['Rect', 'Rect'], ['rect', 'Rect'], ['i-text', 'IText'], ['itext', 'IText'], ['IText', 'IText'],
    ['image', 'Image'], ['RECT', null], ['Star', null], ['Textbox', null], ['activeSelection', null],
    ['object', null], [3, null], [undefined, null],
  ])('%s -> %s', (t, expected) => {
    expect(canonicalType(t)).toBe(expected);
  });
});

describe('isInlineImage', () => {
  test.each([
    [PNG, true], ['data:image/svg+xml,<svg/>', true], ['DATA:IMAGE/JPEG;base64,xx', true],
    ['https://example.com/a.png', false], ['file:///etc/passwd', false], ['/fonts/x.png', false],
    ['data:text/html,<script>', false], ['blob:https://x/1', false], [42, false],
  ])('%s -> %s', (src, ok) => {
    expect(isInlineImage(src)).toBe(ok);
  });
});

describe('cleanRecord', () => {
  test('an unknown top-level type throws, naming it', () => {
    expect(() => cleanRecord({ type: 'Star' }, opts())).toThrowError(UnknownTypeError);
    expect(() => cleanRecord({ type: 'Star' }, opts())).toThrow('"Star"');
    expect(() => cleanRecord(null, opts())).toThrowError(UnknownTypeError);
  });

  test('keys that would reach methods or the prototype are dropped; data keys stay', () => {
    const rec = JSON.parse('{"type":"rect","__proto__":{"x":1},"constructor":1,"render":"x","toObject":0,"left":5,"foo":{"a":1}}');
    const out = cleanRecord(rec, opts())!;
    expect(Object.getPrototypeOf(out)).toBe(Object.prototype);
    expect(Object.keys(out).sort()).toEqual(['foo', 'left', 'strokeDashArray', 'type']);
    expect(out.type).toBe('Rect');
  });

  test('own properties are held aside as plain copies, also one whose field is called type', () => {
    const origin = { type: 'rect', w: 10, h: 5, r: 2 };
    const out = cleanRecord({ type: 'Path', path: [['M', 0, 0]], qpOrigin: origin, qpId: 'abcdefgh' }, opts())!;
    expect(out.qpOrigin).toBeInstanceOf(HeldValue);
    const held = (out.qpOrigin as HeldValue).value;
    expect(held).toEqual(origin);
    expect(held).not.toBe(origin);
  });

  test('any other value with a type is dropped (it would be made into a canvas object)', () => {
    const out = cleanRecord({ type: 'Rect', clipPath: { type: 'Rect' }, sneaky: { type: 'Image', src: 'https://x/y.png' } }, opts())!;
    expect(out).not.toHaveProperty('clipPath');
    expect(out).not.toHaveProperty('sneaky');
  });

  test.each([
    ['inline pattern kept and noted', { type: 'pattern', source: PNG, repeat: 'repeat' }, 'pattern'],
    ['pattern from the network loses the fill', { type: 'pattern', source: 'https://x/t.png' }, null],
    ['gradient kept', { type: 'linear', coords: {}, colorStops: [] }, 'linear'],
    ['other typed fill dropped', { type: 'Image', src: PNG }, null],
  ])('fill: %s', (_n, fill, kept) => {
    const o = opts();
    const out = cleanRecord({ type: 'Rect', fill }, o)!;
    expect(out.fill === null ? null : (out.fill as { type: string }).type).toBe(kept);
    expect(o.patternSources.size).toBe(kept === 'pattern' ? 1 : 0);
  });

  test('a paint record keeps only its own keys, with values of the right kind', () => {
    const fill = { type: 'pattern', source: PNG, repeat: 'sideways', toLive: 'x', offsetX: 'a', patternTransform: [1, 2], __proto__x: 1 };
    expect(cleanRecord({ type: 'Rect', fill }, opts())!.fill).toEqual({ type: 'pattern', source: PNG, repeat: 'repeat', crossOrigin: '', patternTransform: null });
    const grad = { type: 'linear', coords: { x1: 0 }, colorStops: [], toLive: 1 };
    expect(cleanRecord({ type: 'Rect', stroke: grad }, opts())!.stroke).toEqual({ type: 'linear', coords: { x1: 0 }, colorStops: [] });
  });

  test.each([
    ['inline picture kept, its filters emptied', { type: 'Image', src: PNG, filters: [{ type: 'BlendImage', image: { type: 'Image', src: 'https://x' } }] }, true],
    ['picture from the network left out', { type: 'Image', src: 'https://example.com/p.png' }, false],
    ['picture from the disk left out', { type: 'image', src: 'file:///home/u/p.png' }, false],
    ['picture without src left out', { type: 'Image' }, false],
  ])('%s', (_n, rec, kept) => {
    const out = cleanRecord(rec, opts());
    expect(out !== null).toBe(kept);
    if (out) expect(out.filters).toEqual([]);
  });

  test('group: an unknown member type leaves the group out; a bad picture only itself', () => {
    const member = { type: 'Rect', left: 1 };
    expect(cleanRecord({ type: 'Group', objects: [member, { type: 'Star' }] }, opts())).toBeNull();
    const g = cleanRecord({ type: 'Group', objects: [member, { type: 'Image', src: 'http://x' }, { type: 'Group', objects: [{ type: 'Star' }] }] }, opts())!;
    expect((g.objects as { type: string }[]).map((m) => m.type)).toEqual(['Rect']);
  });

  test('layout manager: only the known strategies', () => {
    expect(cleanRecord({ type: 'Group', layoutManager: { type: 'layoutManager', strategy: 'fit-content' } }, opts())!.layoutManager)
      .toEqual({ type: 'layoutManager', strategy: 'fit-content' });
    expect(cleanRecord({ type: 'Group', layoutManager: { type: 'layoutManager', strategy: 'evil' } }, opts())).not.toHaveProperty('layoutManager');
  });

  test.each([
    ['Rect', 'left', '300'], ['Rect', 'width', '80'], ['Rect', 'strokeWidth', '3'], ['IText', 'text', 12345],
    ['IText', 'fontSize', 'big'], ['IText', 'opacity', '1'], ['Rect', 'strokeDashArray', 'x'], ['Rect', 'strokeDashArray', [1, 'a']],
    ['Rect', 'flipX', 'yes'], ['Rect', 'originX', 3], ['IText', 'text', { a: 1 }], ['IText', 'fontWeight', true],
    ['Rect', 'stroke', 42], ['Rect', 'fill', [1]], ['Rect', 'backgroundColor', 3],
  ])('%s with a value of the wrong kind is refused whole: %s = %o', (type, key, value) => {
    expect(() => cleanRecord({ type, [key]: value }, opts())).toThrowError(WrongKindError);
    // A member of a group refuses the group, and with it the scene data.
    expect(() => cleanRecord({ type: 'Group', objects: [{ type: 'Rect' }, { type, [key]: value }] }, opts())).toThrowError(WrongKindError);
  });

  test.each([
    // JSON writes a number that is none (NaN, an infinity) as null.
    ['left', Number.NaN], ['left', null], ['text', null], ['fontWeight', null], ['flipX', null], ['backgroundColor', null],
    // Values of the right kind that the reader does not take.
    ['shadow', { color: 'red', toObject: 1 }], ['styles', 'bold'], ['fill', 'url(x)'],
  ])('a value read as missing is dropped: %s = %o', (key, value) => {
    const out = cleanRecord({ type: 'IText', [key]: value }, opts())!;
    expect(out[key]).toBeUndefined();
  });

  test.each([
    ['Path', { path: [['M', 0, 0], ['L', 5, 'x']] }, false],
    ['Path', { path: [['M', 0, 0], ['C', 1]] }, false],
    ['Path', { path: [['M']] }, false],
    ['Path', { path: [['M', 0, 0, 4]] }, false],
    ['Path', { path: [['X', 0, 0]] }, false],
    ['Path', { path: 'M 0 0 L 5 5' }, true],
    ['Path', { path: 'M 0 0 L 5' }, false],
    ['Path', {}, false],
    ['Polygon', { points: [{ x: 0, y: 0 }, { x: 1 }] }, false],
    ['Polyline', { points: [{ x: 0, y: 0 }, { x: 1, y: 2 }] }, true],
  ])('%s %o is kept: %s', (type, rest, kept) => {
    expect(cleanRecord({ type, ...rest }, opts()) !== null).toBe(kept);
  });

  test('a missing dash key stays distinct from a null one', () => {
    expect(cleanRecord({ type: 'Rect' }, opts())).toHaveProperty('strokeDashArray', undefined);
    expect(cleanRecord({ type: 'Rect', strokeDashArray: null }, opts())).toHaveProperty('strokeDashArray', null);
  });
});

describe('sceneRecords', () => {
  test.each([
    [{ version: '7.3.1' }, []],
    [{ objects: null }, []],
    [{ objects: [{ type: 'Rect' }] }, [{ type: 'Rect' }]],
  ])('%o', (data, expected) => {
    expect(sceneRecords(data)).toEqual(expected);
  });
  test.each([[null], [[]], ['text'], [{ objects: {} }]])('%o is no scene data', (data) => {
    expect(() => sceneRecords(data)).toThrow();
  });
});

test.each([
  ['one at a time', () => Array.from({ length: 200 }, () => randomId(8))],
  // More ids than one call for random bytes gives bytes for.
  ['many at once', () => randomIds(20000, 8)],
])('random ids made %s use the 64-character alphabet at the asked length', (_, make) => {
  expect(ID_ALPHABET).toHaveLength(64);
  expect(new Set(ID_ALPHABET).size).toBe(64);
  const ids = make();
  for (const id of ids) expect(id).toMatch(/^[A-Za-z0-9_-]{8}$/);
  expect(new Set(ids).size).toBe(ids.length);
  expect(randomId(10)).toHaveLength(10);
  expect(randomIds(3, 10).map((id) => id.length)).toEqual([10, 10, 10]);
});

describe('paint records from outside', () => {
  const fillOf = (fill: unknown) => cleanRecord({ type: 'Rect', fill }, opts())!;

  test.each([
    ['a bad colour stop is dropped, the others kept',
      { type: 'linear', coords: { x1: 0, y1: 0, x2: 10, y2: 0 }, colorStops: [{ offset: 0, color: 'nope' }, { offset: 1, color: '#ff0000' }] },
      { type: 'linear', coords: { x1: 0, y1: 0, x2: 10, y2: 0 }, colorStops: [{ offset: 1, color: '#ff0000' }] }],
    ['offsets are clamped to 0..1, stops without an offset dropped',
      { type: 'linear', colorStops: [{ offset: 7, color: '#000' }, { offset: -2, color: 'rgb(1,2,3)', opacity: 4 }, { color: '#fff' }] },
      { type: 'linear', coords: {}, colorStops: [{ offset: 1, color: '#000' }, { offset: 0, color: 'rgb(1,2,3)', opacity: 1 }] }],
    ['coordinates that are not finite are dropped and radii kept non-negative',
      { type: 'radial', coords: { x1: 'a', y1: 2, r1: -5, r2: 8 }, colorStops: [{ offset: 0.5, color: '#abc' }], gradientUnits: 'x', gradientTransform: [1] },
      { type: 'radial', coords: { y1: 2, r1: 0, r2: 8 }, colorStops: [{ offset: 0.5, color: '#abc' }], gradientTransform: null }],
  ])('%s', (_n, fill, expected) => {
    expect(fillOf(fill).fill).toEqual(expected);
  });

  test('a gradient whose every stop is unreadable gives no fill', () => {
    expect(fillOf({ type: 'linear', colorStops: [{ offset: 0, color: 'nope' }] }).fill).toBeNull();
  });

  test.each([
    ['fill', 'url(http://example.com/a)', false], ['fill', 'red', false], ['fill', '#12ab34', true],
    ['fill', '', true], ['fill', null, true], ['stroke', 'rgba(0,0,0,0.5)', true], ['stroke', 'url(x)', false],
    ['backgroundColor', 'url(x)', false], ['backgroundColor', '', true], ['textBackgroundColor', 'transparent', true],
  ])('%s %s kept: %s', (key, value, kept) => {
    const out = cleanRecord({ type: 'IText', text: 'a', [key]: value }, opts())!;
    expect(key in out).toBe(kept);
  });

  test('colours inside character styles are checked like the element\'s', () => {
    const styles = [{ start: 0, end: 1, style: { fill: 'url(http://x)', stroke: '#fff', fontWeight: 'bold' } }];
    expect(cleanRecord({ type: 'IText', text: 'ab', styles }, opts())!.styles)
      .toEqual([{ start: 0, end: 1, style: { stroke: '#fff', fontWeight: 'bold' } }]);
  });
});

describe('own records from outside', () => {
  const own = (key: string, value: unknown) => {
    const out = cleanRecord({ type: 'Path', path: [['M', 0, 0]], [key]: value }, opts())!;
    return out[key] === undefined ? undefined : (out[key] as HeldValue).value;
  };

  test.each([
    ['qpOrigin', JSON.parse('{"type":"rect","w":1,"h":2,"r":3,"constructor":{"x":1},"extra":5}'), { type: 'rect', w: 1, h: 2, r: 3 }],
    ['qpOrigin', { type: 'poly', pts: [{ x: 1, y: 2, z: 3 }], rounded: true, more: 1 }, { type: 'poly', pts: [{ x: 1, y: 2 }], rounded: true }],
    ['qpSloppy', { level: 1, kind: 'ellipse', w: 4, h: 5, seed: 9, toString: 'x' }, { level: 1, kind: 'ellipse', w: 4, h: 5, seed: 9 }],
    ['qpSloppy', { level: 2, kind: 'poly', pts: [{ x: 0, y: 0 }], seed: 1, w: 3 }, { level: 2, kind: 'poly', pts: [{ x: 0, y: 0 }], seed: 1 }],
    ['qpArrow', { x1: 0, y1: 0, x2: 5, y2: 5, startCap: 'none', endCap: 'open', constructor: 1 }, { x1: 0, y1: 0, x2: 5, y2: 5, startCap: 'none', endCap: 'open' }],
    ['qpStartBind', { id: 'abcdefgh', point: 'top', valueOf: 2 }, { id: 'abcdefgh', point: 'top' }],
    ['qpCrop', { top: 0.1, right: 0, bottom: 0, left: 0.2, hasOwnProperty: 1 }, { top: 0.1, right: 0, bottom: 0, left: 0.2 }],
    ['qpPoly', [{ x: 1, y: 1, q: 1 }, 'x'], [{ x: 1, y: 1 }]],
    ['qpId', { not: 'text' }, undefined],
    ['qpFrameName', 'Frame 1', 'Frame 1'],
    ['qpArrow', 'text', undefined],
  ])('%s is rebuilt from its known fields', (key, value, expected) => {
    const got = own(key, value);
    expect(got).toEqual(expected);
    if (got && typeof got === 'object') expect(Object.hasOwn(got, 'constructor')).toBe(false);
  });
});

describe('the shortcut for records kept whole', () => {
  // Keys with values that pass and values that are dropped, for every kind of check.
  const pool: [string, unknown[]][] = [
    ['left', [5, -2.5, 'x', Number.NaN]], ['scaleX', [1, -1.5]], ['flipY', [true, 'no']], ['originX', ['left', 3]],
    ['fill', ['#ff0000', 'transparent', '', null, 'url(x)', { type: 'linear', coords: { x1: 0 }, colorStops: [{ offset: 2, color: '#000' }] }, { type: 'pattern', source: PNG }, { type: 'Image' }]],
    ['stroke', ['rgba(1,2,3,0.5)', 42]], ['backgroundColor', ['', '#fff', 'nope', 3]], ['strokeDashArray', [null, [4, 2], [1, 'a'], 'x']],
    ['shadow', [null, { color: 'red' }]], ['fontWeight', ['bold', 700, true]], ['styles', [[], [{ start: 0, end: 1, style: { fill: 'bad(' } }], 'x']],
    ['qpId', ['abcdefgh', 5]], ['qpSloppy', [{ level: 1, kind: 'poly', pts: [{ x: 1, y: 2, z: 3 }], extra: 1 }, 'x']],
    ['layoutManager', [{ type: 'layoutManager', strategy: 'fixed' }, { type: 'layoutManager', strategy: 'evil' }]],
    ['foo', [{ a: [1, { b: 2 }] }, { type: 'Rect' }, [1, 2], 'plain']],
    ['objects', [[{ type: 'rect', left: 1, fill: '#00ff00', qpId: 'member01' }, { type: 'Image', src: 'http://x' }], [{ type: 'Star' }], 'x']],
    ['text', ['hi', 3]], ['top', [7]],
  ];
  // Keys that never pass, and numbers past their bounds, which refuse the record.
  const odd: [string, unknown[]][] = [
    ...pool, ['render', ['x']], ['constructor', [1]], ['filters', [[]]], ['__proto__', [{ x: 1 }]],
    ['controls', [{ tl: { x: 0 } }]], ['aCoords', [{}]], ['lockMovementX', [true]], ['_isGuide', [true]], ['excludeFromExport', [true]],
    ['width', [2e9]], ['strokeWidth', [1e308]], ['fontSize', [5000]], ['strokeDashArray', [[4, 1e10]]],
    ['qpSloppy', [{ level: 2, kind: 'ellipse', w: 1e20, h: 5, seed: 1 }]],
    ['text', ['a' + '\u0301'.repeat(40)]],
    ['objects', [[{ type: 'Rect', left: 1, width: 1e12 }], [{ type: 'Rect', controls: {}, _isGuide: true }]]],
  ];
  const types: ElementType[] = ['Rect', 'Ellipse', 'Path', 'Polygon', 'IText', 'Group', 'Image'];
  const geometry: Partial<Record<ElementType, Record<string, unknown>>> = {
    Path: { path: [['M', 0, 0], ['L', 4, 4]] }, Polygon: { points: [{ x: 0, y: 0 }, { x: 3, y: 1 }] }, Image: { src: PNG },
  };
  /** A small seeded generator, so that a failure repeats. */
  function random(seed: number) {
    return () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  }
  /** The key given a value of any kind, per record that has one. */
  const oddKeys = new Map<Record<string, unknown>, string>();
  const records = Array.from({ length: 2000 }, (_, i) => {
    const next = random(i + 1);
    const type = types[i % types.length];
    const r: Record<string, unknown> = { type, ...geometry[type] };
    // Values of the first kind pass; every other record has one value of any kind among them.
    for (const [key, values] of pool) if (next() < 0.5) r[key] = values[0];
    if (i % 2) {
      const [key, values] = odd[Math.floor(next() * odd.length)];
      Object.defineProperty(r, key, { value: values[Math.floor(next() * values.length)], enumerable: true, writable: true, configurable: true });
      oddKeys.set(r, key);
    }
    return r;
  });
  /** The check's answer, or the name of the error it refuses the record with. */
  const outcome = (clean: () => unknown) => {
    try {
      return clean();
    } catch (err) {
      return { refused: (err as Error).name };
    }
  };
  /** The keys of a cleaned record in the record's order, then those the check adds. */
  const inRecordOrder = (out: Record<string, unknown>, r: Record<string, unknown>) => {
    // A picture's filters are always emptied last.
    const from = (k: string) => Object.hasOwn(r, k) && k !== 'filters';
    return [...Object.keys(r).filter((k) => Object.hasOwn(out, k) && from(k)), ...Object.keys(out).filter((k) => !from(k))];
  };
  test('treats each key as it treats the key alone, whatever keys come before and after it', () => {
    let whole = 0;
    let refused = 0;
    for (const r of records) {
      const type = canonicalType(r.type)!;
      const a = opts();
      // Cleaned from a copy, and in place (a record parsed for the load alone): the same, in the same key order.
      const [got, inPlace] = [false, true].map((place) => outcome(() => cleanRecord(structuredClone(r), { ...a, inPlace: place })) as Record<string, unknown> | null);
      expect(inPlace === null ? null : Object.keys(inPlace)).toEqual(got === null ? null : Object.keys(got));
      expect(inPlace).toEqual(got);
      if (got && 'refused' in got) refused++;
      else if (got && Object.keys(r).every((k) => k in got)) whole++;
      const key = oddKeys.get(r);
      if (key === undefined) {
        // Values that pass, of every kind: each kept, in the record's order.
        expect(got).not.toBeNull();
        expect(Object.keys(got!)).toEqual(inRecordOrder(got!, r));
        continue;
      }
      const alone = outcome(() => cleanRecord({ type, ...geometry[type], [key]: structuredClone(r[key]) }, opts())) as Record<string, unknown> | null;
      const rest = cleanRecord(structuredClone(Object.fromEntries(Object.entries(r).filter(([k]) => k !== key))), opts())!;
      if (alone === null || 'refused' in alone) {
        expect(got, `${key} refuses or leaves out the record`).toEqual(alone);
        continue;
      }
      const expected: Record<string, unknown> = {};
      for (const k of Object.keys(r)) {
        if (k !== key) expected[k] = rest[k];
        else if (Object.hasOwn(alone, k)) expected[k] = alone[k];
      }
      for (const k of ['strokeDashArray', 'filters']) if (k !== key && Object.hasOwn(rest, k) && !Object.hasOwn(r, k)) expected[k] = rest[k];
      expect(got, key).toEqual(expected);
      expect(Object.keys(got!), key).toEqual(inRecordOrder(got!, r));
    }
    // Many of them keep every key; some are refused.
    expect(whole).toBeGreaterThan(250);
    expect(refused).toBeGreaterThan(50);
  });

  test('reads only a record\'s own keys, in their order, whatever it inherits', () => {
    // Inherited keys that would pass, one a pattern whose tile would be loaded.
    const inherited = { stroke: { type: 'pattern', source: PNG }, angle: 30, extra: 'plain', fill: 'bad(' };
    const own = { 2: 'two', type: 'Rect', top: 3, fill: '#ff0000', 1: 'one', qpId: 'abcdefgh' };
    const make = () => Object.assign(Object.create(inherited) as Record<string, unknown>, own);
    // Kept whole, and with one key dropped, which has the rest copied key by key.
    for (const [inPlace, dropped] of [[false, false], [true, false], [false, true], [true, true]]) {
      const o = opts();
      const record = make();
      if (dropped) Object.defineProperty(record, '_isGuide', { value: true, enumerable: true });
      const quick = cleanRecord(record, { ...o, inPlace })!;
      expect(Object.keys(quick)).toEqual(['1', '2', 'type', 'top', 'fill', 'qpId', 'strokeDashArray']);
      expect(Object.hasOwn(quick, 'stroke')).toBe(false);
      expect(quick.fill).toBe('#ff0000');
      expect([...o.patternSources]).toEqual([]);
    }
  });
});

describe('hostile records', () => {
  const marks = (n: number) => 'a' + '\u0301'.repeat(n);
  const sloppy = (w: number) => ({ level: 2, kind: 'ellipse', w, h: 10, seed: 3 });
  /** Each case: a record, then what each check gives for it: "refused", "left out", or the keys and values it must (not) keep. */
  const cases: [string, Record<string, unknown>, 'refused' | 'left out' | { kept?: Record<string, unknown>; dropped?: string[] }][] = [
    ['a guide mark', { type: 'Rect', _isGuide: true, left: 1 }, { dropped: ['_isGuide'], kept: { left: 1 } }],
    ['left out of saves', { type: 'Rect', excludeFromExport: true }, { dropped: ['excludeFromExport'] }],
    ['the library\'s controls', { type: 'Rect', controls: { tl: { x: 1 } }, aCoords: {} }, { dropped: ['controls', 'aCoords'] }],
    ['a handling flag', { type: 'Ellipse', lockMovementX: true, rx: 4 }, { dropped: ['lockMovementX'], kept: { rx: 4 } }],
    ['record keys the library also holds', { type: 'Polygon', version: '7.3.1', points: [{ x: 0, y: 0 }] }, { kept: { version: '7.3.1' } }],
    ['a text path on a text', { type: 'IText', text: 'a', path: [['M', 0, 0]] }, { dropped: ['path'] }],
    ['a size at the bound', { type: 'Rect', width: 1e7, left: -2e7 }, { kept: { width: 1e7, left: -2e7 } }],
    ['a size past the bound', { type: 'Rect', width: 1.5e7 }, 'refused'],
    ['a radius past the bound by its scale', { type: 'Ellipse', rx: 1e3, scaleX: 1e7 }, 'refused'],
    ['a placement past the bound', { type: 'Circle', top: -3e7 }, 'refused'],
    ['a radius past half the bound', { type: 'Circle', radius: 6e6 }, 'refused'],
    ['a size that follows from the geometry', { type: 'Ellipse', rx: 5e6, width: 1e7 + 7, height: 5e7 }, { kept: { rx: 5e6 } }],
    ['a stroke width past the bound', { type: 'Rect', strokeWidth: 1e308 }, 'refused'],
    ['a stroke width at the bound', { type: 'Rect', strokeWidth: 1000 }, { kept: { strokeWidth: 1000 } }],
    ['a font size past the bound', { type: 'IText', text: 'a', fontSize: 1001 }, 'refused'],
    ['a dash past the bound', { type: 'Line', strokeDashArray: [5, 2e7] }, 'refused'],
    ['a gradient reaching past the bound', { type: 'Rect', fill: { type: 'linear', coords: { x2: 1e12 }, colorStops: [] } }, 'refused'],
    ['hand-drawn sizes past the bound', { type: 'Path', path: [['M', 0, 0]], qpSloppy: sloppy(1e20) }, 'refused'],
    ['hand-drawn sizes grown past the bound by the scale', { type: 'Path', path: [['M', 0, 0]], qpOrigin: { type: 'rect', w: 10, h: 10, r: 0 }, scaleY: 1e9 }, 'refused'],
    ['hand-drawn points past the bound', { type: 'Path', path: [['M', 0, 0]], qpSloppy: { level: 1, kind: 'poly', pts: [{ x: 0, y: 3e7 }], seed: 1 } }, 'refused'],
    ['an arrow end past the bound', { type: 'Group', objects: [], qpArrow: { x1: 0, y1: 0, x2: 1e10, y2: 0, startCap: 'none', endCap: 'open' } }, 'refused'],
    ['path numbers past the bound', { type: 'Path', path: [['M', 0, 0], ['L', 1e10, 0]] }, 'refused'],
    ['path text numbers past the bound', { type: 'Path', path: 'M0 0L1e10 0' }, 'refused'],
    ['points past the bound', { type: 'Polyline', points: [{ x: 0, y: 0 }, { x: -1e10, y: 1 }] }, 'refused'],
    ['a member past the bound by the group\'s scale', { type: 'Group', scaleX: 1e6, objects: [{ type: 'Rect', width: 2e3 }] }, 'refused'],
    ['a member placed past the bound by the group\'s scale', { type: 'Group', scaleY: -1e6, objects: [{ type: 'Rect', left: 3e3 }] }, 'refused'],
    ['a shrunk element', { type: 'Rect', width: 1e7, scaleX: 0.001 }, { kept: { width: 1e7 } }],
    ['a command short of numbers', { type: 'Path', path: [['M', 0, 0], ['C', 1]] }, 'left out'],
    ['a move without numbers', { type: 'Path', path: [['M']] }, 'left out'],
    ['malformed path text', { type: 'Path', path: 'M 0 0 C 1 2 3' }, 'left out'],
    ['path text of more commands than a stroke reaches', { type: 'Path', path: 'M0 0' + 'l1 0'.repeat(200_000) }, 'left out'],
    ['a list of more commands than a stroke reaches', { type: 'Path', path: Array.from({ length: 200_001 }, () => ['L', 0, 0]) }, 'left out'],
    ['30 marks in a row', { type: 'IText', text: marks(30) }, { kept: { text: marks(30) } }],
    ['100,000 marks in a row', { type: 'IText', text: marks(100_000) + 'b' }, { kept: { text: marks(30) + 'b' } }],
    ['a frame name of 20,000 marks', { type: 'Rect', qpFrameName: marks(20_000) }, { kept: { qpFrameName: marks(30) } }],
  ];
  const ownValue = (v: unknown) => (v instanceof HeldValue ? v.value : v);

  test.each(cases)('%s', (_n, record, expected) => {
    const checks: [string, () => Record<string, unknown> | null][] = [
      ['from a copy', () => cleanRecord(structuredClone(record), opts())],
      ['in place', () => cleanRecord(structuredClone(record), { ...opts(), inPlace: true })],
    ];
    for (const [how, clean] of checks) {
      if (expected === 'refused') {
        expect(clean, how).toThrowError(OutOfBoundsError);
        continue;
      }
      const out = clean();
      if (expected === 'left out') {
        expect(out, how).toBeNull();
        continue;
      }
      expect(out, how).not.toBeNull();
      for (const k of expected.dropped ?? []) expect(out, how).not.toHaveProperty(k);
      for (const [k, v] of Object.entries(expected.kept ?? {})) expect(ownValue(out![k]), `${how} ${k}`).toEqual(v);
    }
  });

  test('path text is handed on as the commands read from it, every letter with its numbers', () => {
    const out = cleanRecord({ type: 'Path', path: 'M1,2 l3 4 5 6 Z' }, opts())!;
    expect(out.path).toEqual([['M', 1, 2], ['l', 3, 4], ['l', 5, 6], ['Z']]);
  });
});
