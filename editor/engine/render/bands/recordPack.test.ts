import { describe, expect, test } from 'vitest';
import type { DrawRecord } from '../drawRecords';
import { indexRecords, RecordPacker, unpackRecords } from './recordPack';

const paint = {
  m: [1.5, 0.25, -0.25, 1.5, 310.125, -42.5], opacity: 0.6, fill: '#3b82f6', stroke: '#1e1e1e', fillRule: 'nonzero',
  strokeFirst: false, strokeWidth: 2.5, cap: 'butt', join: 'miter', miter: 4, dash: [] as number[], dashOffset: 0,
} as const;

const records: [string, DrawRecord][] = [
  ['a rounded rectangle, dashed', { kind: 'rect', ...paint, dash: [8, 4.5], dashOffset: 1.25, w: 120.5, h: 80, rx: 6, ry: 6 }],
  ['an ellipse without a fill, stroke first', { kind: 'ellipse', ...paint, fill: null, strokeFirst: true, cap: 'round', join: 'bevel', rx: 25, ry: 15.75 }],
  ['a path, even-odd, no stroke', { kind: 'path', ...paint, stroke: null, fillRule: 'evenodd', letters: 'MLQCZ', numbers: [0, 0, 10, 5, 12, 8, 20, 1, 30, 2, 31, 9, 40, 0], l: -20, t: -4.5, polygon: null }],
  ['a hand-drawn polygon with its vertices', { kind: 'path', ...paint, cap: 'square', join: 'round', letters: 'MCC', numbers: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14], l: 0, t: 0, polygon: [0, 0, 50, 0, 25, 40] }],
  ['a path of no commands', { kind: 'path', ...paint, letters: '', numbers: [], l: 0, t: 0, polygon: null }],
  ['a text of three lines, one empty', { kind: 'text', m: [1, 0, 0, 1, 5, 6], opacity: 1, font: 'normal normal 20px "Hand"', fill: '#f08c00', lines: ['note 1', '', 'note 1'], xs: [-30, -2, -30], ys: [-10, 14, 38] }],
  ['a text of no colour', { kind: 'text', m: [1, 0, 0, 1, 0, 0], opacity: 0.5, font: '16px serif', fill: '', lines: ['x'], xs: [0], ys: [0] }],
];

describe('packed draw records', () => {
  test('every kind of record comes back as it went in, with its extent, in order', () => {
    const packer = new RecordPacker();
    records.forEach(([, r], i) => packer.add(r, -i * 1.5, i * 10 + 0.25));
    const packed = packer.done();
    // Paints and texts met again are packed once.
    expect(packed.strings.filter((s) => s === '#1e1e1e' || s === 'note 1')).toHaveLength(2);
    const back = unpackRecords(structuredClone(packed));
    expect(back.map((e) => e.record)).toEqual(records.map(([, r]) => r));
    expect(back.map((e) => [e.y0, e.y1])).toEqual(records.map((_, i) => [-i * 1.5, i * 10 + 0.25]));
  });

  test('packed records cut short or run over are refused as they are indexed', () => {
    const packer = new RecordPacker();
    records.forEach(([, r]) => packer.add(r, 0, 1));
    const { count, numbers, strings } = packer.done();
    const cases: [string, Float64Array, number][] = [
      ['the last record cut short', numbers.subarray(0, numbers.length - 1), count],
      ['a record missing', numbers, count + 1],
      ['numbers left over', numbers, count - 1],
      ['no numbers at all', new Float64Array(0), 1],
    ];
    for (const [, nums, n] of cases) expect(() => indexRecords({ count: n, numbers: nums, strings })).toThrow();
    expect(indexRecords({ count, numbers, strings }).count).toBe(count);
  });

  test('a line style the workers would not draw the same way is refused', () => {
    const packer = new RecordPacker();
    expect(() => packer.add({ kind: 'ellipse', ...paint, cap: 'wedge' as CanvasLineCap, rx: 1, ry: 1 }, 0, 1)).toThrow();
  });
});
