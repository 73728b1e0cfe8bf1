import { describe, expect, test } from 'vitest';
import { Path } from 'fabric';
import { holdPathsCompactly } from '../model/compactPaths';
import { layerBox, measuredAlike, measurePathsExactly } from './pathBounds';

// This file runs without a page: only the path changes it tests, not the whole set.
holdPathsCompactly();
measurePathsExactly();

/** A small seeded generator, so that a failure repeats. */
function random(seed: number) {
  return () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648) * 200 - 100;
}

/** Paths of moves, lines, cubic curves and closes, as hand-drawn outlines and strokes are made. */
function cubicPath(seed: number): string {
  const n = random(seed);
  let d = `M ${n()} ${n()} L ${n()} ${n()}`;
  for (let i = 0; i < 12; i++) {
    const k = Math.abs(Math.round(n())) % 5;
    if (k < 3) d += ` C ${n()} ${n()} ${n()} ${n()} ${n()} ${n()}`;
    else if (k === 3) d += ` L ${n()} ${n()}`;
    else d += ` Z M ${n()} ${n()} L ${n()} ${n()}`;
  }
  return d;
}

describe("the layer's measure and the true one", () => {
  test('take the same points where the check says so: their boxes differ by rounding alone', () => {
    for (let seed = 1; seed <= 300; seed++) {
      const p = new Path(cubicPath(seed));
      expect(measuredAlike(p.path as never)).toBe(true);
      const a = layerBox(p);
      const b = { left: p.pathOffset.x - p.width / 2, top: p.pathOffset.y - p.height / 2, width: p.width, height: p.height };
      for (const k of ['left', 'top', 'width', 'height'] as const) expect(Math.abs(a[k] - b[k]), `${seed} ${k}`).toBeLessThan(1e-9);
    }
  });

  test.each([
    ['a quadratic segment', 'M 0 0 Q 50 100 100 0', true],
    ['a path that starts with a line', 'L 40 40 L 60 10', true],
    ['a move closed at once', 'M 0 0 L 10 10 M 80 80 Z', true],
    ['a quadratic segment of no bulge', 'M 0 0 Q 50 0 100 0', false],
  ])('%s is measured by the layer itself', (_, d, differs) => {
    const p = new Path(d);
    expect(measuredAlike(p.path as never)).toBe(false);
    const a = layerBox(p);
    const gap = Math.max(Math.abs(a.width - p.width), Math.abs(a.height - p.height), Math.abs(a.left - (p.pathOffset.x - p.width / 2)));
    expect(gap > 1e-6).toBe(differs);
  });
});
