import { describe, expect, it } from 'vitest';
import {
  fillValue,
  imageSizeValue,
  kindsOf,
  opacityPercent,
  parseHexColor,
  variesAcross,
} from './styleValues';

describe('parseHexColor', () => {
  it.each<[string, string | null]>([
    ['ABC', '#aabbcc'],
    ['#abc', '#aabbcc'],
    ['  #12A4Ff  ', '#12a4ff'],
    ['12a4ff', '#12a4ff'],
    ['#12345', null],
    ['zzz', null],
    ['##abc', null],
    ['', null],
    ['#1234567', null],
    ['#abcd', null],
  ])('%j → %s', (text, expected) => {
    expect(parseHexColor(text)).toBe(expected);
  });
});

describe('kindsOf', () => {
  it('keeps the order first met and falls back to the type name', () => {
    const els = [
      { qpKind: 'text', type: 'i-text' },
      { qpKind: 'rect', type: 'rect' },
      { type: 'group' },
      { qpKind: 'text', type: 'i-text' },
    ];
    expect(kindsOf(els)).toEqual(['text', 'rect', 'group']);
  });
});

describe('variesAcross', () => {
  const stroke = (el: { stroke?: unknown }) => el.stroke;
  const fill = (el: { fill?: unknown }) => fillValue(el.fill);
  it.each<[string, Array<Record<string, unknown>>, (el: never) => unknown, boolean]>([
    ['one element never varies', [{ stroke: '#f00' }], stroke, false],
    ['equal strokes', [{ stroke: '#f00' }, { stroke: '#f00' }], stroke, false],
    ['different strokes', [{ stroke: '#f00' }, { stroke: '#0f0' }], stroke, true],
    ['missing counts as null', [{}, { stroke: null }], stroke, false],
    ['missing against a value', [{}, { stroke: '#f00' }], stroke, true],
    ['dash arrays compared as JSON', [{ stroke: [5, 4] }, { stroke: [5, 4] }], stroke, false],
    ['two patterns are the same fill', [{ fill: { source: 'a' } }, { fill: { source: 'b' } }], fill, false],
    ['a pattern and a colour differ', [{ fill: { source: 'a' } }, { fill: '#808080' }], fill, true],
  ])('%s', (_name, els, read, expected) => {
    expect(variesAcross(els as never[], read)).toBe(expected);
  });
});

describe('field values', () => {
  it.each<[string, number]>([
    ['', 0],
    ['abc', 0],
    ['150', 100],
    ['-5', 0],
    ['42.5', 42.5],
  ])('opacity %j → %s', (text, expected) => {
    expect(opacityPercent(text)).toBe(expected);
  });
  it.each<[string, number | null]>([
    ['0', null],
    ['', null],
    ['0.5', null],
    ['abc', null],
    ['1', 1],
    ['300', 300],
  ])('picture size %j → %s', (text, expected) => {
    expect(imageSizeValue(text)).toBe(expected);
  });
});
