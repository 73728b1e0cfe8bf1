import rough from 'roughjs';
import type { Drawable } from 'roughjs/bin/core';
import type { RoughGenerator } from 'roughjs/bin/generator';
import { sloppinessPresets } from './jitter';

const SVGNS = 'http://www.w3.org/2000/svg';

let surface: SVGSVGElement | null = null;
let generator: RoughGenerator | null = null;

/** Detached SVG for drawing the generator's shapes; it never enters the page. */
export function handDrawnSurface(): SVGSVGElement {
  if (!surface) surface = document.createElementNS(SVGNS, 'svg') as SVGSVGElement;
  return surface;
}

const outlineGenerator = () => (generator ??= rough.generator());

/**
 * The path data of the drawable's strokes and fills, non-empty ones joined by blanks: what its
 * SVG drawing holds (see `joinPathData`), written without making the drawing's elements, which
 * for ten thousand outlines costs as much as working out their curves.
 */
function outlineData(drawable: Drawable): string {
  const out: string[] = [];
  const digits = drawable.options.fixedDecimalPlaceDigits;
  for (const set of drawable.sets) {
    if (set.type !== 'path' && set.type !== 'fillPath' && set.type !== 'fillSketch') continue;
    const d = outlineGenerator().opsToPath(set, digits);
    if (d) out.push(d);
  }
  return out.join(' ');
}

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

const NUMBER = /-?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?/gi;

/**
 * Holds every point of path data (ends and control points alike, taken as x, y
 * pairs) inside the box widened by `margin`. A cubic curve lies within the hull of
 * its points, so the drawn outline then does too; only the rare far bow is flattened.
 */
export function clampPathData(d: string, box: { left: number; top: number; right: number; bottom: number }, margin: number): string {
  let i = 0;
  return d.replace(NUMBER, (text) => {
    const isX = i++ % 2 === 0;
    const v = Number(text);
    const lo = (isX ? box.left : box.top) - margin;
    const hi = (isX ? box.right : box.bottom) + margin;
    return v < lo ? String(lo) : v > hi ? String(hi) : text;
  });
}

/** The `d` of every path under the node, in document order, non-empty ones joined by blanks. */
export function joinPathData(node: Element): string {
  const out: string[] = [];
  node.querySelectorAll('path').forEach((p) => {
    const d = p.getAttribute('d');
    if (d) out.push(d);
  });
  return out.join(' ');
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

function ellipseOutline(w: number, h: number, level: number, seed: number): Outline {
  const drawable = outlineGenerator().ellipse(w / 2, h / 2, w, h, options(level, seed));
  return { drawable, box: { left: 0, top: 0, right: w, bottom: h }, margin: preset(level).maxRandomnessOffset };
}

const outlinePath = ({ drawable, box, margin }: Outline) => clampPathData(outlineData(drawable), box, margin);

/** A path command: its letter, then its numbers. */
export type OutlineCommand = [string, ...number[]];

const LETTERS: Record<string, string> = { move: 'M', bcurveTo: 'C', lineTo: 'L' };

/**
 * The commands that `outlinePath`'s data reads as, made from the drawing without the text:
 * the same numbers (a number written out and read back is the same number), held in the box
 * the same way, and no text to parse for each of tens of thousands of outlines.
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

export function handDrawnPolygonPath(vertices: { x: number; y: number }[], level: number, seed: number): string {
  return level === 0 ? '' : outlinePath(polygonOutline(vertices, level, seed));
}

export function handDrawnEllipsePath(w: number, h: number, level: number, seed: number): string {
  return level === 0 ? '' : outlinePath(ellipseOutline(w, h, level, seed));
}

/** `handDrawnPolygonPath` as the commands its data reads as. */
export function handDrawnPolygonCommands(vertices: { x: number; y: number }[], level: number, seed: number): OutlineCommand[] {
  return level === 0 ? [] : outlineCommands(polygonOutline(vertices, level, seed));
}

/** `handDrawnEllipsePath` as the commands its data reads as. */
export function handDrawnEllipseCommands(w: number, h: number, level: number, seed: number): OutlineCommand[] {
  return level === 0 ? [] : outlineCommands(ellipseOutline(w, h, level, seed));
}
