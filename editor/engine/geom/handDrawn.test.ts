// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { handDrawnPolygonPath, handDrawnEllipsePath, joinPathData, generatorSeed } from './handDrawn';

const box = [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 60 }, { x: 0, y: 60 }];

function numbers(d: string): number[] {
  return (d.match(/-?\d+(\.\d+)?(e-?\d+)?/g) ?? []).map(Number);
}

describe('hand-drawn outlines', () => {
  it('is empty at level 0', () => {
    expect(handDrawnPolygonPath(box, 0, 5)).toBe('');
    expect(handDrawnEllipsePath(100, 60, 0, 5)).toBe('');
  });

  it.each([0, 1, 42, 2147483647])('is repeatable for seed %i (seed 0 included)', (seed) => {
    for (const level of [1, 2]) {
      expect(handDrawnPolygonPath(box, level, seed)).toBe(handDrawnPolygonPath(box, level, seed));
      expect(handDrawnEllipsePath(100, 60, level, seed)).toBe(handDrawnEllipsePath(100, 60, level, seed));
    }
  });

  it('differs by seed and by level', () => {
    expect(handDrawnPolygonPath(box, 1, 1)).not.toBe(handDrawnPolygonPath(box, 1, 2));
    expect(handDrawnPolygonPath(box, 1, 7)).not.toBe(handDrawnPolygonPath(box, 2, 7));
  });

  it('holds only the outline (no hachure fill) within the randomness offset of the box', () => {
    // Control points of a rough curve may stray further than the curve itself.
    for (const [level, off] of [[1, 15], [2, 60]]) {
      const d = handDrawnPolygonPath(box, level, 9);
      expect(d).toMatch(/^M/);
      expect(d).not.toMatch(/NaN/);
      const ns = numbers(d);
      const xs = ns.filter((_, i) => i % 2 === 0);
      const ys = ns.filter((_, i) => i % 2 === 1);
      expect(Math.min(...xs)).toBeGreaterThan(-off);
      expect(Math.max(...xs)).toBeLessThan(100 + off);
      expect(Math.min(...ys)).toBeGreaterThan(-off);
      expect(Math.max(...ys)).toBeLessThan(60 + off);
      // A hachure fill would add dozens of extra strokes; the outline is a few.
      expect((d.match(/M/g) ?? []).length).toBeLessThanOrEqual(8);
    }
  });

  it('uses only absolute move, line and cubic commands', () => {
    const d = handDrawnEllipsePath(80, 40, 2, 3) + ' ' + handDrawnPolygonPath(box, 2, 3);
    expect(d.replace(/[^A-Za-z]/g, '')).toMatch(/^[MLC]+$/);
  });

  it('maps seeds the generator would treat as random to a fixed one', () => {
    expect(generatorSeed(0)).toBe(1);
    expect(generatorSeed(Number.NaN)).toBe(1);
    expect(generatorSeed(123)).toBe(123);
  });
});

describe('joinPathData', () => {
  it('joins the non-empty d attributes in document order', () => {
    const div = document.createElement('div');
    div.innerHTML = '<svg><g><path d="M 0 0 L 1 1"/><path d=""/><g><path d="M 2 2"/></g></g></svg>';
    expect(joinPathData(div)).toBe('M 0 0 L 1 1 M 2 2');
  });
});
