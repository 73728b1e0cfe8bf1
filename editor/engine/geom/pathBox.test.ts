import { describe, expect, it } from 'vitest';
import { packedPathBox, pathBox, type PathCommand } from './pathBox';

// Extremes worked by hand: a quadratic's peak is at t = 1/2 when its ends are level,
// (p0 + 2 p1 + p2) / 4; a symmetric cubic's at (p0 + 3 p1 + 3 p2 + p3) / 8.
const cases: { name: string; path: PathCommand[]; box: [number, number, number, number] }[] = [
  { name: 'quadratic arch', path: [['M', 0, 0], ['Q', 50, 100, 100, 0]], box: [0, 0, 100, 50] },
  { name: 'quadratic whose control lies between its ends', path: [['M', 0, 0], ['Q', 5, 5, 10, 10]], box: [0, 0, 10, 10] },
  { name: 'cubic arch', path: [['M', 0, 0], ['C', 0, -80, 100, -80, 100, 0]], box: [0, -60, 100, 60] },
  { name: 'straight lines', path: [['M', 10, 20], ['L', 40, 5], ['L', 0, 30], ['Z']], box: [0, 5, 40, 25] },
  { name: 'a move that draws nothing is left out', path: [['M', 0, 0], ['L', 10, 10], ['M', 500, 500]], box: [0, 0, 10, 10] },
  { name: 'nothing drawn', path: [], box: [0, 0, 0, 0] },
  { name: 'a close returns to the move, in either case', path: [['M', 5, 5], ['L', 10, 5], ['z'], ['L', 0, 0], ['Z'], ['L', 20, 20]], box: [0, 0, 20, 20] },
  // The curve after the close starts from the second move (50, 0) and peaks at y = -50;
  // from where the close began (50, 100) or from the first move it would peak lower.
  { name: 'a close returns to the start of its own subpath', path: [['M', 0, 200], ['L', 10, 200], ['M', 50, 0], ['L', 50, 100], ['Z'], ['Q', 100, -100, 150, 0]], box: [0, -50, 150, 250] },
  { name: 'commands that draw nothing here are passed over', path: [['M', 0, 0], ['A', 9, 9, 0, 0, 1, 500, 500], ['L', 10, 10], ['H', 900]], box: [0, 0, 10, 10] },
];

/** The letters and numbers of the commands the packed form holds (every one but those passed over). */
function packed(path: PathCommand[]): [string, number[]] {
  const held = path.filter((c) => 'MLCQZz'.includes(c[0]));
  return [held.map((c) => c[0]).join(''), held.flatMap((c) => c.slice(1) as number[])];
}

describe('pathBox', () => {
  it.each(cases)('$name', ({ path, box }) => {
    for (const b of [pathBox(path), packedPathBox(...packed(path))]) {
      expect([b.left, b.top, b.width, b.height].map((v) => Math.round(v * 1e9) / 1e9)).toEqual(box);
    }
  });

  it('bounds a rounded triangle by its outline, not by its corners\u2019 control points', () => {
    // Corners cut back by 14 along both edges; the apex curve peaks a quarter of the way
    // from the entry/exit chord to the vertex.
    const d: PathCommand[] = [
      ['M', 42.26, 11.87], ['Q', 50, 0, 57.74, 11.87], ['L', 92.26, 68.13], ['Q', 100, 80, 86, 80],
      ['L', 14, 80], ['Q', 0, 80, 7.74, 68.13], ['Z'],
    ];
    const b = pathBox(d);
    expect(b.top).toBeCloseTo(11.87 / 2, 6);
    expect(b.top + b.height).toBe(80);
  });
});
