import type { PointPair } from './point';

export interface SloppinessPreset {
  roughness: number;
  bowing: number;
  maxRandomnessOffset: number;
  /** Amplitude of `jitterPoints` in scene units. */
  jitter: number;
}

/** Generator options per hand-drawn level; level 0 is clean and has none. */
export const sloppinessPresets: Readonly<Record<1 | 2, SloppinessPreset>> = {
  1: { roughness: 1.8, bowing: 1.5, maxRandomnessOffset: 3, jitter: 2.5 },
  2: { roughness: 3.6, bowing: 3, maxRandomnessOffset: 6, jitter: 5 },
};

/** xorshift32 draws in [-1, 1]; a zero state stays zero, so seed 0 draws -1. */
function drawer(seed: number): () => number {
  let x = seed >>> 0;
  return () => {
    x = (x ^ (x << 13)) >>> 0;
    x = (x ^ (x >>> 17)) >>> 0;
    x = (x ^ (x << 5)) >>> 0;
    return (x / 4294967295) * 2 - 1;
  };
}

/**
 * Seeded wobble for lines, splines and pencil strokes. The ends move less so
 * that strokes still start and stop where the user put them.
 */
export function jitterPoints(points: PointPair[], level: number, seed: number): PointPair[] {
  if (level === 0) return points;
  const a = level === 1 ? 2.5 : 5;
  const draw = drawer(seed);
  const last = points.length - 1;
  return points.map(([x, y], i) => {
    const k = i === 0 || i === last ? a * 0.4 : a;
    const dx = draw() * k;
    const dy = draw() * k;
    return [x + dx, y + dy];
  });
}
