import { describe, expect, test } from 'vitest';
import { archiveEntryName, distinctNames, fitBytes, frameDisplayName, frameOrderIndex, slideBackground, slideFit, sortByIndex } from './frameMath';

test('sortByIndex: ascending, equal indices keep stacking order', () => {
  const items = [
    { id: 'a', index: 3 },
    { id: 'b', index: 1 },
    { id: 'c', index: 0 },
    { id: 'd', index: 1 },
    { id: 'e', index: 2 },
  ];
  expect(sortByIndex(items).map((i) => i.id)).toEqual(['c', 'b', 'd', 'e', 'a']);
});

test.each([
  [undefined, 'Frame'],
  ['', 'Frame'],
  ['Intro', 'Intro'],
])('name %s → %s', (raw, name) => {
  expect(frameDisplayName(raw)).toBe(name);
});

test.each([[undefined, 0], [null, 0], [4, 4], [Number.NaN, 0]])('index %s → %s', (raw, want) => {
  expect(frameOrderIndex(raw)).toBe(want);
});

describe('archiveEntryName', () => {
  test.each([
    ['Quarn Plotch', 'Frame 1', 'Quarn Plotch-Frame 1.png'],
    ['My/Scene', 'a:b', 'My_Scene-a_b.png'],
    ['x', 'a/:*?b', 'x-a_b.png'],
    ['x', 'Привет', 'x-_.png'],
    ['Plan (v2)', 'ok_name-1.2', 'Plan _v2_-ok_name-1.2.png'],
  ])('%s + %s → %s', (base, frame, want) => {
    expect(archiveEntryName(base, frame)).toBe(want);
  });

  test('equal names stay distinct entries, in order', () => {
    expect(distinctNames(['a.png', 'b.png', 'a.png', 'a.png', 'a-2.png'])).toEqual(['a.png', 'b.png', 'a-2.png', 'a-3.png', 'a-2-2.png']);
  });

  const bytes = (s: string) => new TextEncoder().encode(s).length;

  test('a frame of 300 characters gives an entry of 255 bytes that keeps its extension, and its twin its counter', () => {
    const long = 'x'.repeat(300);
    const names = distinctNames([archiveEntryName('Quarn Plotch', long), archiveEntryName('Quarn Plotch', long), archiveEntryName('Quarn Plotch', 'short')]);
    expect(names.map(bytes)).toEqual([255, 255, 'Quarn Plotch-short.png'.length]);
    expect(names[0]).toBe(`Quarn Plotch-${'x'.repeat(255 - 17)}.png`);
    expect(names[1]).toBe(`Quarn Plotch-${'x'.repeat(255 - 19)}-2.png`);
    expect(names[2]).toBe('Quarn Plotch-short.png');
  });

  test('names that differ only past the cut stay distinct; counters of any length fit', () => {
    const stems = Array.from({ length: 12 }, (_, i) => 'y'.repeat(260) + i);
    const names = distinctNames(stems.map((s) => `${s}.png`));
    expect(new Set(names).size).toBe(12);
    expect(names.every((n) => bytes(n) <= 255 && n.endsWith('.png'))).toBe(true);
    expect(names.slice(8)).toEqual([`${'y'.repeat(249)}-9.png`, `${'y'.repeat(248)}-10.png`, `${'y'.repeat(248)}-11.png`, `${'y'.repeat(248)}-12.png`]);
  });

  test.each([
    ['é'.repeat(200) + '.png', 'é'.repeat(125) + '.png'],
    ['a' + '😀'.repeat(100) + '.png', 'a' + '😀'.repeat(62) + '.png'],
  ])('a name of several-byte characters is cut between characters: %#', (name, want) => {
    expect(distinctNames([name])).toEqual([want]);
    expect(bytes(want)).toBeLessThanOrEqual(255);
  });

  test.each([
    ['abc', 2, 'ab'],
    ['aé', 2, 'a'],
    ['aé', 3, 'aé'],
    ['€€', 5, '€'],
    ['😀x', 3, ''],
    ['😀x', 5, '😀x'],
  ])('fitBytes(%s, %i) = %s', (text, n, want) => {
    expect(fitBytes(text, n)).toBe(want);
  });
});

describe('slideFit', () => {
  test.each([
    { name: '1920 × 1080 fills the width', w: 1920, h: 1080, want: { x: 0, y: 0.00009375, w: 13.333, h: 7.4998125 } },
    { name: 'square fills the height', w: 500, h: 500, want: { x: 2.9165, y: 0, w: 7.5, h: 7.5 } },
    { name: 'height under 1 counts as 1', w: 10, h: 0.5, want: { x: 0, y: (7.5 - 13.333 / 10) / 2, w: 13.333, h: 1.3333 } },
    { name: 'tall frame', w: 100, h: 400, want: { x: (13.333 - 1.875) / 2, y: 0, w: 1.875, h: 7.5 } },
  ])('$name', ({ w, h, want }) => {
    const got = slideFit(w, h);
    for (const k of ['x', 'y', 'w', 'h'] as const) expect(got[k]).toBeCloseTo(want[k], 9);
  });
});

test.each([
  ['#0a0a0c', '0a0a0c'],
  ['#FFF', 'FFFFFF'],
  ['', null],
  [undefined, null],
  ['rgba(0,0,0,1)', null],
])('slideBackground(%s) → %s', (c, want) => {
  expect(slideBackground(c)).toBe(want);
});
