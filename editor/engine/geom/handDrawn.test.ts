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

  // Every point, control points included, lies within the level's offset (3 or 6) of
  // the box, so the curves do too; over many seeds the wander still reaches most of it.
  it.each([
    { level: 1, off: 3, shape: 'polygon' },
    { level: 2, off: 6, shape: 'polygon' },
    { level: 1, off: 3, shape: 'ellipse' },
    { level: 2, off: 6, shape: 'ellipse' },
  ])('level $level $shape: only the outline, within $off of the 150 × 100 box', ({ level, off, shape }) => {
    const rect = [{ x: 0, y: 0 }, { x: 150, y: 0 }, { x: 150, y: 100 }, { x: 0, y: 100 }];
    let widest = 0;
    let held = 0;
    let all = 0;
    for (let seed = 1; seed <= 40; seed++) {
      const d = shape === 'polygon' ? handDrawnPolygonCommands(rect, level, seed) : handDrawnEllipseCommands(150, 100, level, seed);
      expect(letters(d)).toMatch(/^M/);
      const ns = numbers(d);
      expect(ns.every(Number.isFinite)).toBe(true);
      const xs = ns.filter((_, i) => i % 2 === 0);
      const ys = ns.filter((_, i) => i % 2 === 1);
      const out = Math.max(-Math.min(...xs), Math.max(...xs) - 150, -Math.min(...ys), Math.max(...ys) - 100);
      expect(out).toBeLessThanOrEqual(off);
      widest = Math.max(widest, out);
      // The generator's own wander is about the offset, so the bound seldom has to hold a point.
      held += xs.filter((x) => x === -off || x === 150 + off).length + ys.filter((y) => y === -off || y === 100 + off).length;
      all += ns.length;
      // A hachure fill would add dozens of extra strokes; the outline is a few.
      expect((letters(d).match(/M/g) ?? []).length).toBeLessThanOrEqual(8);
    }
    expect(widest).toBeGreaterThan(off / 2);
    expect(held / all).toBeLessThan(0.03);
  });

  it('uses only absolute move, line and cubic commands, each with its count of numbers', () => {
    const d = [...handDrawnEllipseCommands(80, 40, 2, 3), ...handDrawnPolygonCommands(box, 2, 3)];
    expect(letters(d)).toMatch(/^[MLC]+$/);
    expect(d.every((c) => c.length === (c[0] === 'C' ? 7 : 3))).toBe(true);
  });

  // The outline as the generator's SVG drawing holds it, its points held in the box as they were
  // first stored, read as the canvas reads path text, must not change by a number: stored shapes
  // are drawn again from their seeds.
  const svg = rough.svg(document.createElementNS('http://www.w3.org/2000/svg', 'svg') as SVGSVGElement);
  const drawnOptions = (level: number, seed: number) => {
    const p = level === 1 ? sloppinessPresets[1] : sloppinessPresets[2];
    return { roughness: p.roughness, bowing: p.bowing / p.roughness, maxRandomnessOffset: p.maxRandomnessOffset / p.roughness, seed: generatorSeed(seed), stroke: '#000' };
  };
  const offset = (level: number) => (level === 1 ? sloppinessPresets[1] : sloppinessPresets[2]).maxRandomnessOffset;
  /** The drawing's path data, every point's numbers held pairwise in the box widened by `margin`, read as the canvas reads it. */
  const stored = (drawing: Element, b: { left: number; top: number; right: number; bottom: number }, margin: number) => {
    const d = [...drawing.querySelectorAll('path')].map((p) => p.getAttribute('d')).filter(Boolean).join(' ');
    let i = 0;
    const held = d.replace(/-?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?/gi, (t) => {
      const isX = i++ % 2 === 0;
      const v = Number(t);
      const lo = (isX ? b.left : b.top) - margin;
      const hi = (isX ? b.right : b.bottom) + margin;
      return v < lo ? String(lo) : v > hi ? String(hi) : t;
    });
    return util.makePathSimpler(util.parsePath(held));
  };
  const shapes: [string, { x: number; y: number }[] | [number, number]][] = [
    ['a rectangle', box],
    ['a triangle', [{ x: 40.25, y: 0 }, { x: 80.5, y: 70.125 }, { x: 0, y: 70.125 }]],
    ['a diamond', [{ x: 30, y: 0 }, { x: 60, y: 45 }, { x: 30, y: 90 }, { x: 0, y: 45 }]],
    ['a free polygon', [{ x: 0, y: 0 }, { x: 120, y: 10 }, { x: 90, y: 80 }, { x: 40, y: 30 }, { x: 5, y: 95 }]],
    // Tiny and thin shapes bow past their box, so their points are held in it; a box at the origin gives zeros.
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
          expect(handDrawnEllipseCommands(w, h, level, seed)).toEqual(stored(drawn, { left: 0, top: 0, right: w, bottom: h }, offset(level)));
        } else {
          const pts = shape as { x: number; y: number }[];
          const drawn = svg.polygon(pts.map((p) => [p.x, p.y] as [number, number]), o);
          const xs = pts.map((p) => p.x);
          const ys = pts.map((p) => p.y);
          const b = { left: Math.min(...xs), top: Math.min(...ys), right: Math.max(...xs), bottom: Math.max(...ys) };
          expect(handDrawnPolygonCommands(pts, level, seed)).toEqual(stored(drawn, b, offset(level)));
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
