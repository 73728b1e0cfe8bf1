import rough from 'roughjs';
import type { RoughSVG } from 'roughjs/bin/svg';
import { sloppinessPresets } from './jitter';

const SVGNS = 'http://www.w3.org/2000/svg';

let surface: SVGSVGElement | null = null;
let renderer: RoughSVG | null = null;

/** Detached SVG the generator renders into; it never enters the page. */
export function handDrawnSurface(): SVGSVGElement {
  if (!surface) surface = document.createElementNS(SVGNS, 'svg') as SVGSVGElement;
  return surface;
}

function svgRenderer(): RoughSVG {
  if (!renderer) renderer = rough.svg(handDrawnSurface());
  return renderer;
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

/** The `d` of every path under the node, in document order, non-empty ones joined by blanks. */
export function joinPathData(node: Element): string {
  const out: string[] = [];
  node.querySelectorAll('path').forEach((p) => {
    const d = p.getAttribute('d');
    if (d) out.push(d);
  });
  return out.join(' ');
}

export function handDrawnPolygonPath(vertices: { x: number; y: number }[], level: number, seed: number): string {
  if (level === 0) return '';
  const g = svgRenderer().polygon(
    vertices.map((v) => [v.x, v.y] as [number, number]),
    options(level, seed),
  );
  return joinPathData(g);
}

export function handDrawnEllipsePath(w: number, h: number, level: number, seed: number): string {
  if (level === 0) return '';
  const g = svgRenderer().ellipse(w / 2, h / 2, w, h, options(level, seed));
  return joinPathData(g);
}
