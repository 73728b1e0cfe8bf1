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

const preset = (level: number) => (level === 1 ? sloppinessPresets[1] : sloppinessPresets[2]);

/**
 * The generator multiplies every distance it draws at random (the wander of the
 * ends and the bow of an edge) by the roughness, so an offset handed over as it
 * stands lets a Rough edge stray 3.6 times as far (21.6 units, and its bow as
 * much again on a long side). Handing both over per unit of roughness keeps the
 * wander at the level's offset.
 */
function options(level: number, seed: number) {
  const p = preset(level);
  // No `fill` option at all: the generator treats any fill text, "none"
  // included, as a request for hachure lines.
  return {
    roughness: p.roughness,
    bowing: p.bowing / p.roughness,
    maxRandomnessOffset: p.maxRandomnessOffset / p.roughness,
    seed: generatorSeed(seed),
    stroke: '#000',
  };
}

type Box = { left: number; top: number; right: number; bottom: number };
/** A hand-drawn outline: the generator's drawing and the box its points are held in. */
type Outline = { drawable: Drawable; box: Box; margin: number };

function polygonOutline(vertices: { x: number; y: number }[], level: number, seed: number): Outline {
  const drawable = outlineGenerator().polygon(
    vertices.map((v) => [v.x, v.y] as [number, number]),
    options(level, seed),
  );
  const xs = vertices.map((v) => v.x);
  const ys = vertices.map((v) => v.y);
  const box = { left: Math.min(...xs), top: Math.min(...ys), right: Math.max(...xs), bottom: Math.max(...ys) };
  return { drawable, box, margin: preset(level).maxRandomnessOffset };
}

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

function ellipseOutline(w: number, h: number, level: number, seed: number): Outline {
  const drawable = outlineGenerator().ellipse(w / 2, h / 2, w, h, { ...options(level, seed), curveStepCount: ellipseCurveSteps(w, h) });
  return { drawable, box: { left: 0, top: 0, right: w, bottom: h }, margin: preset(level).maxRandomnessOffset };
}

/** A path command: its letter (move, line or cubic curve, all absolute), then its numbers. */
export type OutlineCommand = [string, ...number[]];

const LETTERS: Record<string, string> = { move: 'M', bcurveTo: 'C', lineTo: 'L' };

/**
 * The commands of the drawable's strokes and fills: the path data its SVG drawing holds, as read
 * back, every point (ends and control points alike) held inside the box widened by `margin`. A
 * cubic curve lies within the hull of its points, so the drawn outline then does too; only the
 * rare far bow is flattened. Made from the drawing without writing its elements or their text,
 * which for ten thousand outlines costs as much as working out their curves.
 */
function outlineCommands({ drawable, box, margin }: Outline): OutlineCommand[] {
  const out: OutlineCommand[] = [];
  const digits = drawable.options.fixedDecimalPlaceDigits;
  const fixed = typeof digits === 'number' && digits >= 0;
  for (const set of drawable.sets) {
    if (set.type !== 'path' && set.type !== 'fillPath' && set.type !== 'fillSketch') continue;
    for (const op of set.ops) {
      const letter = LETTERS[op.op];
      if (!letter) continue;
      const command: OutlineCommand = [letter];
      for (let i = 0; i < op.data.length; i++) {
        const v = fixed ? +op.data[i].toFixed(digits) : op.data[i];
        const lo = (i % 2 === 0 ? box.left : box.top) - margin;
        const hi = (i % 2 === 0 ? box.right : box.bottom) + margin;
        // Written out, minus zero reads back as zero.
        command.push((v < lo ? lo : v > hi ? hi : v) + 0);
      }
      out.push(command);
    }
  }
  return out;
}

/** The hand-drawn outline of a polygon at a level of sloppiness (none at 0). */
export function handDrawnPolygonCommands(vertices: { x: number; y: number }[], level: number, seed: number): OutlineCommand[] {
  return level === 0 ? [] : outlineCommands(polygonOutline(vertices, level, seed));
}

/** The hand-drawn outline of a w × h ellipse at a level of sloppiness (none at 0). */
export function handDrawnEllipseCommands(w: number, h: number, level: number, seed: number): OutlineCommand[] {
  return level === 0 ? [] : outlineCommands(ellipseOutline(w, h, level, seed));
}
