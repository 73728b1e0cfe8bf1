// @vitest-environment jsdom
import { describe, expect, it, test } from 'vitest';
import rough from 'roughjs';
import { util } from 'fabric';
import { ellipseCurveSteps, generatorSeed, handDrawnPolygonCommands, handDrawnEllipseCommands, MAX_ELLIPSE_STEPS, type OutlineCommand } from './handDrawn';
import { sloppinessPresets } from './jitter';

const box = [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 60 }, { x: 0, y: 60 }];

const numbers = (d: OutlineCommand[]) => d.flatMap(([, ...ns]) => ns);
const letters = (d: OutlineCommand[]) => d.map(([l]) => l).join('');

describe('hand-drawn outlines', () => {
  it('is empty at level 0', () => {
    expect(handDrawnPolygonCommands(box, 0, 5)).toEqual([]);
    expect(handDrawnEllipseCommands(100, 60, 0, 5)).toEqual([]);
  });

  it.each([0, 1, 42, 2147483647])('is repeatable for seed %i (seed 0 included)', (seed) => {
    for (const level of [1, 2]) {
      expect(handDrawnPolygonCommands(box, level, seed)).toEqual(handDrawnPolygonCommands(box, level, seed));
      expect(handDrawnEllipseCommands(100, 60, level, seed)).toEqual(handDrawnEllipseCommands(100, 60, level, seed));
    }
  });

  it('differs by seed and by level', () => {
    expect(handDrawnPolygonCommands(box, 1, 1)).not.toEqual(handDrawnPolygonCommands(box, 1, 2));
    expect(handDrawnPolygonCommands(box, 1, 7)).not.toEqual(handDrawnPolygonCommands(box, 2, 7));
  });

  it.each([
    { level: 1, shape: 'polygon' },
    { level: 2, shape: 'polygon' },
    { level: 1, shape: 'ellipse' },
    { level: 2, shape: 'ellipse' },
  ])('level $level $shape: only the outline strokes, in finite numbers', ({ level, shape }) => {
    const rect = [{ x: 0, y: 0 }, { x: 150, y: 0 }, { x: 150, y: 100 }, { x: 0, y: 100 }];
    for (let seed = 1; seed <= 40; seed++) {
      const d = shape === 'polygon' ? handDrawnPolygonCommands(rect, level, seed) : handDrawnEllipseCommands(150, 100, level, seed);
      expect(letters(d)).toMatch(/^M/);
      expect(numbers(d).every(Number.isFinite)).toBe(true);
      // A hachure fill would add dozens of extra strokes; the outline is a few.
      expect((letters(d).match(/M/g) ?? []).length).toBeLessThanOrEqual(8);
    }
  });

  it('uses only absolute move, line and cubic commands, each with its count of numbers', () => {
    const d = [...handDrawnEllipseCommands(80, 40, 2, 3), ...handDrawnPolygonCommands(box, 2, 3)];
    expect(letters(d)).toMatch(/^[MLC]+$/);
    expect(d.every((c) => c.length === (c[0] === 'C' ? 7 : 3))).toBe(true);
  });

  // The outline as the generator's SVG drawing holds it at the level's options as the table gives
  // them, read as the canvas reads path text, must not change by a number: stored shapes are drawn
  // again from their seeds.
  const svg = rough.svg(document.createElementNS('http://www.w3.org/2000/svg', 'svg') as SVGSVGElement);
  const drawnOptions = (level: number, seed: number) => {
    const p = level === 1 ? sloppinessPresets[1] : sloppinessPresets[2];
    return { roughness: p.roughness, bowing: p.bowing, maxRandomnessOffset: p.maxRandomnessOffset, seed: generatorSeed(seed), stroke: '#000' };
  };
  const stored = (drawing: Element) => {
    const d = [...drawing.querySelectorAll('path')].map((p) => p.getAttribute('d')).filter(Boolean).join(' ');
    return util.makePathSimpler(util.parsePath(d));
  };
  const shapes: [string, { x: number; y: number }[] | [number, number]][] = [
    ['a rectangle', box],
    ['a triangle', [{ x: 40.25, y: 0 }, { x: 80.5, y: 70.125 }, { x: 0, y: 70.125 }]],
    ['a diamond', [{ x: 30, y: 0 }, { x: 60, y: 45 }, { x: 30, y: 90 }, { x: 0, y: 45 }]],
    ['a free polygon', [{ x: 0, y: 0 }, { x: 120, y: 10 }, { x: 90, y: 80 }, { x: 40, y: 30 }, { x: 5, y: 95 }]],
    ['a tiny polygon', [{ x: -3, y: 0 }, { x: 0.5, y: 0.2 }, { x: 0, y: 1e-7 }]],
    ['a thin polygon', [{ x: 0, y: 0 }, { x: 900, y: 0.5 }, { x: 3, y: 2 }]],
    ['an ellipse', [150, 100]],
    ['a thin ellipse', [300.5, 8.25]],
    ['a tiny ellipse', [0.4, 0.2]],
  ];
  it.each(shapes)('draws %s as its SVG drawing holds it, at every level and many seeds', (_, shape) => {
    for (const level of [1, 2]) {
      for (const seed of [1, 2, 77, 4096, 377401600, 123456789, 2147483647]) {
        const o = drawnOptions(level, seed);
        if (Array.isArray(shape) && typeof shape[0] === 'number') {
          const [w, h] = shape as [number, number];
          const drawn = svg.ellipse(w / 2, h / 2, w, h, o);
          expect(handDrawnEllipseCommands(w, h, level, seed)).toEqual(stored(drawn));
        } else {
          const pts = shape as { x: number; y: number }[];
          const drawn = svg.polygon(pts.map((p) => [p.x, p.y] as [number, number]), o);
          expect(handDrawnPolygonCommands(pts, level, seed)).toEqual(stored(drawn));
        }
      }
    }
  });

  it('maps seeds the generator would treat as random to a fixed one', () => {
    expect(generatorSeed(0)).toBe(1);
    expect(generatorSeed(Number.NaN)).toBe(1);
    expect(generatorSeed(123)).toBe(123);
  });
});

describe('the cost of a hand-drawn ellipse', () => {
  test.each([
    [60, 40], [1000, 1000], [100_000, 80_000],
  ])('%d × %d goes round in the generator\'s own steps', (w, h) => {
    expect(ellipseCurveSteps(w, h)).toBe(9);
  });

  test.each([
    [2e5, 2e5], [1e9, 1e9], [2e12, 2e12], [1e20, 1e20], [1e20, 0],
  ])('%d × %d is bounded: at most the cap of steps round, whatever the size', (w, h) => {
    for (const level of [1, 2]) {
      const d = handDrawnEllipseCommands(w, h, level, 7);
      const curves = d.filter(([l]) => l === 'C').length;
      // Two strokes round, a step a curve.
      expect(curves).toBeGreaterThan(MAX_ELLIPSE_STEPS);
      expect(curves).toBeLessThanOrEqual(2 * (MAX_ELLIPSE_STEPS + 2));
      expect(numbers(d).every(Number.isFinite)).toBe(true);
    }
  });
});
