import { describe, expect, it } from 'vitest';
import {
  fillValue,
  imageSizeValue,
  kindsOf,
  opacityPercent,
  panelMaxHeight,
  panelPosition,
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

describe('panelPosition', () => {
  it.each<[string, [number, number], number, number, { top: number; left: number }]>([
    ['centred on the selection', [300, 500], 240, 1000, { top: 280, left: 1440 - 252 - 16 }],
    ['a selection near the bottom keeps 16 px below', [800, 980], 240, 1000, { top: 1000 - 240 - 16, left: 1172 }],
    ['a selection above the window keeps 16 px above', [-400, -100], 240, 1000, { top: 16, left: 1172 }],
  ])('%s', (_name, [top, bottom], height, winH, expected) => {
    expect(panelPosition({ left: 0, right: 10, top, bottom }, height, winH, 252, 16, 1440)).toEqual(expected);
  });
  it.each<[string, [number, number], number, number]>([
    // Toolbar 52 high: the top stays 16 below it, not over it.
    ['a selection under the toolbar', [0, 40], 240, 68],
    ['a selection above the window', [-400, -100], 240, 68],
    ['a selection lower down is not held up', [500, 700], 240, 480],
  ])('%s keeps the top limit', (_name, [top, bottom], height, want) => {
    expect(panelPosition({ left: 0, right: 10, top, bottom }, height, 1000, 252, 16, 1440, 52 + 16).top).toBe(want);
  });
  it('limits the height to the room between the top limit and the bottom margin', () => {
    expect([panelMaxHeight(600, 68), panelMaxHeight(50, 68)]).toEqual([516, 0]);
    // A panel that tall, on a selection near the bottom, still starts at the limit.
    expect(panelPosition({ left: 0, right: 1, top: 560, bottom: 590 }, 516, 600, 252, 16, 900, 68).top).toBe(68);
  });
  it('a window narrower than 284 px puts the left at 16', () => {
    expect(panelPosition({ left: 0, right: 1, top: 0, bottom: 1 }, 100, 800, 252, 16, 250).left).toBe(16);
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
