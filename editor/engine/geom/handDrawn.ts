import rough from 'roughjs';
import type { Drawable } from 'roughjs/bin/core';
import type { RoughGenerator } from 'roughjs/bin/generator';
import { sloppinessPresets } from './jitter';

let generator: RoughGenerator | null = null;

const outlineGenerator = () => (generator ??= rough.generator());

/**
 * The generator falls back to Math.random for a seed of 0 (and for anything
 * that is not a positive 31-bit integer after its own int32 arithmetic), which
 * would make a stored shape redraw differently each time.
 */
export function generatorSeed(seed: number): number {
  const s = (Math.trunc(Number(seed) || 0) >>> 0) & 0x7fffffff;
  return s === 0 ? 1 : s;
}

function options(level: number, seed: number) {
  const p = level === 1 ? sloppinessPresets[1] : sloppinessPresets[2];
  // No `fill` option at all: the generator treats any fill text, "none"
  // included, as a request for hachure lines.
  return {
    roughness: p.roughness,
    bowing: p.bowing,
    maxRandomnessOffset: p.maxRandomnessOffset,
    seed: generatorSeed(seed),
    stroke: '#000',
  };
}

const polygonDrawable = (vertices: { x: number; y: number }[], level: number, seed: number): Drawable =>
  outlineGenerator().polygon(vertices.map((v) => [v.x, v.y] as [number, number]), options(level, seed));

/** The generator's own number of steps round an ellipse, at most this many. */
export const MAX_ELLIPSE_STEPS = 400;
const DEFAULT_CURVE_STEPS = 9;

/**
 * The curve step count to hand the generator for a w × h ellipse. It goes round in a number of
 * steps that grows with the root of the ellipse's perimeter: 36 for a 1,000-unit circle, but a
 * million steps (hundreds of megabytes of path) for one of 1e12. Past the cap the steps are
 * fewer per unit of the perimeter; every ellipse up to some 125,000 units across keeps its own.
 */
export function ellipseCurveSteps(w: number, h: number): number {
  const perimeterRoot = Math.sqrt(Math.PI * 2 * (Math.hypot(w, h) / Math.sqrt(8)));
  const steps = (DEFAULT_CURVE_STEPS / Math.sqrt(200)) * perimeterRoot;
  return steps > MAX_ELLIPSE_STEPS ? DEFAULT_CURVE_STEPS * (MAX_ELLIPSE_STEPS / steps) : DEFAULT_CURVE_STEPS;
}

const ellipseDrawable = (w: number, h: number, level: number, seed: number): Drawable =>
  outlineGenerator().ellipse(w / 2, h / 2, w, h, { ...options(level, seed), curveStepCount: ellipseCurveSteps(w, h) });

/** A path command: its letter (move, line or cubic curve, all absolute), then its numbers. */
export type OutlineCommand = [string, ...number[]];

const LETTERS: Record<string, string> = { move: 'M', bcurveTo: 'C', lineTo: 'L' };

/**
 * The commands of the drawable's strokes and fills: the path data its SVG drawing holds, as read
 * back. Made from the drawing without writing its elements or their text, which for ten thousand
 * outlines costs as much as working out their curves.
 */
function outlineCommands(drawable: Drawable): OutlineCommand[] {
  const out: OutlineCommand[] = [];
  const digits = drawable.options.fixedDecimalPlaceDigits;
  const fixed = typeof digits === 'number' && digits >= 0;
  for (const set of drawable.sets) {
    if (set.type !== 'path' && set.type !== 'fillPath' && set.type !== 'fillSketch') continue;
    for (const op of set.ops) {
      const letter = LETTERS[op.op];
      if (!letter) continue;
      const command: OutlineCommand = [letter];
      // Written out, minus zero reads back as zero.
      for (const n of op.data) command.push((fixed ? +n.toFixed(digits) : n) + 0);
      out.push(command);
    }
  }
  return out;
}

/** The hand-drawn outline of a polygon at a level of sloppiness (none at 0). */
export function handDrawnPolygonCommands(vertices: { x: number; y: number }[], level: number, seed: number): OutlineCommand[] {
  return level === 0 ? [] : outlineCommands(polygonDrawable(vertices, level, seed));
}

/** The hand-drawn outline of a w × h ellipse at a level of sloppiness (none at 0). */
export function handDrawnEllipseCommands(w: number, h: number, level: number, seed: number): OutlineCommand[] {
  return level === 0 ? [] : outlineCommands(ellipseDrawable(w, h, level, seed));
}
