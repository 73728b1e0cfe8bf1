import { describe, expect, test } from 'vitest';
import { sameBesides, valueSpans, withKeyValues, withSpanValues, withValues } from './recordText';

const spansOf = valueSpans(['left', 'top', 'flipX']);

describe('values of a record text, read and rewritten in place', () => {
  // Each record as JSON writes it; the rewrite must equal writing the record with new values.
  const records: [string, Record<string, unknown>][] = [
    ['a plain record', { type: 'Rect', originX: 'left', left: 10.5, top: -3, width: 4, flipX: false }],
    ['the keys in another order', { flipX: true, top: 2, left: 1 }],
    ['members with their own values come first', { objects: [{ left: 5, top: 6, flipX: true, objects: [{ left: 7, top: 8 }] }], left: 1, top: 2, flipX: false }],
    ['a text holding key-like text', { text: '"left":9,"top":9,"flipX":true}', left: 1, top: 2, flipX: false }],
    ['a text ending in a backslash', { text: 'a\\', left: 1, top: 2, note: '\\"top":', flipX: true }],
    ['texts with escaped quotes and runs of backslashes', { a: '\\\\"left":1', b: '"\\', left: 1, top: 2, c: '\\\\', flipX: true }],
    ['lists of numbers and of lists', { path: [['M', 1, 2], ['L', 3, 4]], left: 1e-7, top: 12345.6789, points: [1, 2], flipX: false }],
    ['the keys last', { styles: [], fill: { type: 'pattern', left: 3 }, left: 0, top: 0, flipX: false }],
  ];
  test.each(records)('%s', (_, record) => {
    const text = JSON.stringify(record);
    const spans = spansOf(text);
    expect(spans?.map((s) => JSON.parse(text.slice(s.start, s.end)))).toEqual([record.left, record.top, record.flipX]);
    for (const [left, top, flipX] of [[1.25, -7, true], [-0.0001, 1e21, false], [3, 4, true]] as const) {
      expect(withValues(text, spans!, [left, top, flipX])).toBe(JSON.stringify({ ...record, left, top, flipX }));
      // Only some changed: the spans given back are where the values stand in the new text.
      const placed = withSpanValues(text, spans!, [1, 0], [top, left]);
      expect(placed.text).toBe(JSON.stringify({ ...record, left, top }));
      expect(placed.spans).toEqual(spansOf(placed.text));
    }
  });

  test.each([
    ['no left', { top: 1, flipX: false }],
    ['left only inside a member', { objects: [{ left: 1, top: 2 }], top: 2, flipX: false }],
    ['left not a number', { left: null, top: 2, flipX: false }],
    ['left a list', { left: [1, 2], top: 2, flipX: false }],
    ['left a text', { left: '1', top: 2, flipX: false }],
    ['a flag that is a text', { left: 1, top: 2, flipX: 'true' }],
  ])('declines a record with %s', (_, record) => {
    expect(spansOf(JSON.stringify(record))).toBeNull();
  });

  test.each([
    ['a list', '[{"left":1,"top":2,"flipX":true}]'],
    ['a text cut short', '{"text":"abc'],
  ])('declines %s', (_, text) => {
    expect(spansOf(text)).toBeNull();
  });
});

describe('values of any kind replaced in a record text', () => {
  const record = {
    qpId: 'abc', objects: [{ qpId: 'inner', left: 1 }], note: 'say "qpId":"x", then \\', fill: { type: 'pattern', source: 'p' },
    left: -3.5, flipX: true, points: [[1, 2], [3]], qpFrameName: null, last: 'z',
  };
  const text = JSON.stringify(record);
  test.each([
    ['the first key', { qpId: 'fresh' }],
    ['a key after members, texts and objects', { last: 'y', qpId: 'q' }],
    ['values of other kinds', { objects: [], fill: 'red', points: null, qpFrameName: 'Copy of "A"' }],
    ['a number and a flag', { left: 7, flipX: false }],
  ])('%s', (_, values) => {
    expect(withKeyValues(text, new Map(Object.entries(values)))).toBe(JSON.stringify({ ...record, ...values }));
  });

  test.each([
    ['a key only a member has', '{"objects":[{"qpId":"a"}],"left":1}'],
    ['a key missing', '{"left":1,"top":2}'],
    ['a list', '[{"qpId":"a"}]'],
    ['a text cut short', '{"left":1,"qpI'],
    ['an object cut short', '{"left":{"a":[1,2}'],
  ])('declines a record with %s', (_, t) => {
    expect(withKeyValues(t, new Map([['qpId', 'x']]))).toBeNull();
  });
});

describe('two record texts compared but for their placement values', () => {
  const base = { qpId: 'a', left: 1, fill: 'red', top: 2, path: [['M', 1, 2]], flipX: false };
  test.each([
    ['other values of every length', { left: -1234.5678, top: 0, flipX: true }, true],
    ['the same values', {}, true],
    ['another value elsewhere', { fill: 'blue' }, false],
    ['a value elsewhere as long as before', { fill: 'rex' }, false],
    ['a longer list after them', { path: [['M', 1, 2], ['L', 3, 4]] }, false],
    ['a member that moved', { objects: [{ left: 1 }] }, false],
  ])('%s', (_, change, same) => {
    const a = JSON.stringify(base);
    const b = JSON.stringify({ ...base, ...change });
    expect(sameBesides(a, spansOf(a)!, b, spansOf(b)!)).toBe(same);
  });
});
