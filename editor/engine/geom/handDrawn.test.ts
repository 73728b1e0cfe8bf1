// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import rough from 'roughjs';
import { util } from 'fabric';
import { clampPathData, handDrawnPolygonPath, handDrawnEllipsePath, joinPathData, generatorSeed, handDrawnPolygonCommands, handDrawnEllipseCommands } from './handDrawn';
import { sloppinessPresets } from './jitter';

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
      const d = shape === 'polygon' ? handDrawnPolygonPath(rect, level, seed) : handDrawnEllipsePath(150, 100, level, seed);
      expect(d).toMatch(/^M/);
      expect(d).not.toMatch(/NaN/);
      const ns = numbers(d);
      const xs = ns.filter((_, i) => i % 2 === 0);
      const ys = ns.filter((_, i) => i % 2 === 1);
      const out = Math.max(-Math.min(...xs), Math.max(...xs) - 150, -Math.min(...ys), Math.max(...ys) - 100);
      expect(out).toBeLessThanOrEqual(off);
      widest = Math.max(widest, out);
      // The generator's own wander is about the offset, so the bound seldom has to hold a point.
      held += xs.filter((x) => x === -off || x === 150 + off).length + ys.filter((y) => y === -off || y === 100 + off).length;
      all += ns.length;
      // A hachure fill would add dozens of extra strokes; the outline is a few.
      expect((d.match(/M/g) ?? []).length).toBeLessThanOrEqual(8);
    }
    expect(widest).toBeGreaterThan(off / 2);
    expect(held / all).toBeLessThan(0.03);
  });

  it('clamps path points pairwise into the widened box and leaves the rest as written', () => {
    const box = { left: 0, top: 0, right: 10, bottom: 10 };
    expect(clampPathData('M-5 3 C1.25 -2, 20 4, 9 12.5', box, 2)).toBe('M-2 3 C1.25 -2, 12 4, 9 12');
  });

  it('uses only absolute move, line and cubic commands', () => {
    const d = handDrawnEllipsePath(80, 40, 2, 3) + ' ' + handDrawnPolygonPath(box, 2, 3);
    expect(d.replace(/[^A-Za-z]/g, '')).toMatch(/^[MLC]+$/);
  });

  // The outline as the generator's SVG drawing holds it, the way it was first read, must not change
  // by a byte: stored shapes are drawn again from their seeds.
  const svg = rough.svg(document.createElementNS('http://www.w3.org/2000/svg', 'svg') as SVGSVGElement);
  const drawnOptions = (level: number, seed: number) => {
    const p = level === 1 ? sloppinessPresets[1] : sloppinessPresets[2];
    return { roughness: p.roughness, bowing: p.bowing / p.roughness, maxRandomnessOffset: p.maxRandomnessOffset / p.roughness, seed: generatorSeed(seed), stroke: '#000' };
  };
  const offset = (level: number) => (level === 1 ? sloppinessPresets[1] : sloppinessPresets[2]).maxRandomnessOffset;
  const shapes: [string, { x: number; y: number }[] | [number, number]][] = [
    ['a rectangle', box],
    ['a triangle', [{ x: 40.25, y: 0 }, { x: 80.5, y: 70.125 }, { x: 0, y: 70.125 }]],
    ['a diamond', [{ x: 30, y: 0 }, { x: 60, y: 45 }, { x: 30, y: 90 }, { x: 0, y: 45 }]],
    ['a free polygon', [{ x: 0, y: 0 }, { x: 120, y: 10 }, { x: 90, y: 80 }, { x: 40, y: 30 }, { x: 5, y: 95 }]],
    ['an ellipse', [150, 100]],
    ['a thin ellipse', [300.5, 8.25]],
  ];
  it.each(shapes)('draws %s as its SVG drawing holds it, at every level and many seeds', (_, shape) => {
    for (const level of [1, 2]) {
      for (const seed of [1, 2, 77, 4096, 123456789]) {
        const o = drawnOptions(level, seed);
        if (Array.isArray(shape) && typeof shape[0] === 'number') {
          const [w, h] = shape as [number, number];
          const drawn = joinPathData(svg.ellipse(w / 2, h / 2, w, h, o));
          expect(handDrawnEllipsePath(w, h, level, seed)).toBe(clampPathData(drawn, { left: 0, top: 0, right: w, bottom: h }, offset(level)));
        } else {
          const pts = shape as { x: number; y: number }[];
          const drawn = joinPathData(svg.polygon(pts.map((p) => [p.x, p.y] as [number, number]), o));
          const xs = pts.map((p) => p.x);
          const ys = pts.map((p) => p.y);
          const b = { left: Math.min(...xs), top: Math.min(...ys), right: Math.max(...xs), bottom: Math.max(...ys) };
          expect(handDrawnPolygonPath(pts, level, seed)).toBe(clampPathData(drawn, b, offset(level)));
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

describe('hand-drawn outlines as commands', () => {
  const diamond = [{ x: 40.15, y: 0 }, { x: 80.3, y: 30.35 }, { x: 40.15, y: 60.7 }, { x: 0, y: 30.35 }];
  // Tiny and thin shapes bow past their box, so their points are held in it; a box at the origin gives zeros.
  const polygons = [box, diamond, [{ x: -3, y: 0 }, { x: 0.5, y: 0.2 }, { x: 0, y: 1e-7 }], [{ x: 0, y: 0 }, { x: 900, y: 0.5 }, { x: 3, y: 2 }]];
  const ellipses: [number, number][] = [[100, 60], [0.4, 0.2], [1200, 3]];
  const seeds = [1, 42, 377401600, 2147483647];

  it('are what the path data reads as, number for number', () => {
    // As the canvas's paths read the text: parsed, then made of their simple command kinds.
    const read = (d: string) => util.makePathSimpler(util.parsePath(d));
    for (const level of [1, 2]) {
      for (const seed of seeds) {
        for (const pts of polygons) expect(handDrawnPolygonCommands(pts, level, seed)).toEqual(read(handDrawnPolygonPath(pts, level, seed)));
        for (const [w, h] of ellipses) expect(handDrawnEllipseCommands(w, h, level, seed)).toEqual(read(handDrawnEllipsePath(w, h, level, seed)));
      }
    }
    expect(handDrawnPolygonCommands(box, 0, 5)).toEqual([]);
    expect(handDrawnEllipseCommands(100, 60, 0, 5)).toEqual([]);
  });
});

describe('joinPathData', () => {
  it('joins the non-empty d attributes in document order', () => {
    const div = document.createElement('div');
    div.innerHTML = '<svg><g><path d="M 0 0 L 1 1"/><path d=""/><g><path d="M 2 2"/></g></g></svg>';
    expect(joinPathData(div)).toBe('M 0 0 L 1 1 M 2 2');
  });
});
