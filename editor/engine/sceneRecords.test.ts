import { describe, expect, test } from 'vitest';
import { canonicalType, cleanRecord, HeldValue, isInlineImage, sceneRecords, UnknownTypeError } from './sceneRecords';
import { ID_ALPHABET, randomId } from './ids';

const methods = new Set(['render', 'toObject', 'set']);
const opts = () => ({ isMethodKey: (_t: string, k: string) => methods.has(k), patternSources: new Set<string>() });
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
    ['fontSize', 'big'], ['left', Number.NaN], ['opacity', '1'], ['strokeDashArray', 'x'], ['strokeDashArray', [1, 'a']],
    ['flipX', 'yes'], ['originX', 3], ['shadow', { color: 'red', toObject: 1 }], ['text', { a: 1 }], ['styles', 'bold'], ['fontWeight', true],
  ])('a value of the wrong kind is dropped: %s = %o', (key, value) => {
    const out = cleanRecord({ type: 'IText', [key]: value }, opts())!;
    expect(out[key]).toBeUndefined();
  });

  test.each([
    ['Path', { path: [['M', 0, 0], ['L', 5, 'x']] }, false],
    ['Path', { path: 'M 0 0 L 5 5' }, true],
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

test('random ids use the 64-character alphabet at the asked length', () => {
  expect(ID_ALPHABET).toHaveLength(64);
  expect(new Set(ID_ALPHABET).size).toBe(64);
  const ids = Array.from({ length: 200 }, () => randomId(8));
  for (const id of ids) expect(id).toMatch(/^[A-Za-z0-9_-]{8}$/);
  expect(new Set(ids).size).toBe(200);
  expect(randomId(10)).toHaveLength(10);
});
