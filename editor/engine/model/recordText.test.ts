import { describe, expect, test } from 'vitest';
import { itemSpans, keySpans, sameBesides, valueSpans, withKeyValues, withSpanValues, withValues, withValueTexts } from './recordText';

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

describe('values written in, left out and put back in a record text', () => {
  const record = {
    qpId: 'abc', objects: [{ strokeWidth: 9, strokeDashArray: [1] }], note: 'a "strokeWidth":4, text \\', fill: { type: 'pattern', source: 'p' },
    strokeWidth: 3, strokeDashArray: [6, 4], strokeLineCap: 'butt', opacity: 1,
  };
  const text = JSON.stringify(record);
  const after = { strokeDashArray: 'strokeWidth' };
  // Each change as the values' JSON texts (undefined: left out), and the record written with it.
  const cases: [string, Record<string, string | undefined>, Record<string, unknown>][] = [
    ['plain values replaced', { strokeWidth: '6', opacity: '0.45' }, { ...record, strokeWidth: 6, opacity: 0.45 }],
    ['an object replaced by a text', { fill: '"#e03131"' }, { ...record, fill: '#e03131' }],
    ['a key left out', { strokeDashArray: undefined }, (({ strokeDashArray: _, ...rest }) => rest)(record)],
    ['the first key left out', { qpId: undefined }, (({ qpId: _, ...rest }) => rest)(record)],
    ['the last key left out', { opacity: undefined }, (({ opacity: _, ...rest }) => rest)(record)],
    ['a key missing left out', { shadow: undefined }, record],
  ];
  test.each(cases)('%s', (_, values, written) => {
    expect(withValueTexts(text, new Map(Object.entries(values)), after)).toBe(JSON.stringify(written));
  });

  test('a key missing is put back just after its anchor, also when the anchor changes too', () => {
    const { strokeDashArray: _, ...solid } = record;
    const t = JSON.stringify(solid);
    expect(withValueTexts(t, new Map([['strokeDashArray', '[2,2]']]), after)).toBe(text.replace('[6,4]', '[2,2]'));
    expect(withValueTexts(t, new Map([['strokeDashArray', '[2,2]'], ['strokeWidth', '5']]), after)).toBe(JSON.stringify({ ...record, strokeWidth: 5, strokeDashArray: [2, 2] }));
    // Without its anchor it has no place to go.
    expect(withValueTexts(t, new Map([['strokeDashArray', '[2,2]']]))).toBeNull();
    expect(withValueTexts('{"a":1}', new Map([['strokeDashArray', '[2,2]']]), after)).toBeNull();
  });

  test('keys are found in the outermost object only, and not past the key reading stops at', () => {
    const spans = keySpans(text, ['strokeWidth', 'strokeDashArray', 'opacity'], 'strokeDashArray')!;
    expect(spans.map((s) => s && JSON.parse(text.slice(s.start, s.end)))).toEqual([3, [6, 4], undefined]);
    expect(keySpans('[1]', ['a'])).toBeNull();
    expect(keySpans('{}', ['a'])).toEqual([undefined]);
  });

  test.each([
    ['numbers', [1, -2.5, 3e-7]],
    ['lists and objects holding commas and brackets', [[1, [2, 3]], { a: '],[', b: [] }, 'x,y']],
    ['one item', [{ type: 'Rect' }]],
    ['no items', []],
  ])('the items of a list of %s', (_, list) => {
    const t = JSON.stringify({ a: 1, objects: list });
    const span = keySpans(t, ['objects'])![0]!;
    expect(itemSpans(t, span)!.map((s) => JSON.parse(t.slice(s.start, s.end)) as unknown)).toEqual(list);
  });
});
