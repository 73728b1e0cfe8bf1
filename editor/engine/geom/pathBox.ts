// The box of a path's drawn segments: their end points and the true extremes of
// their curves. A control point alone never widens the box.
import type { BBox } from './point';

/** One absolute command as the canvas layer keeps it: "M", "L", "C", "Q" or "Z" with its numbers. */
export type PathCommand = readonly [string, ...number[]];

/** How many numbers follow a command letter the box reads; undefined for other commands, which draw nothing. */
function arityOf(letter: string): number | undefined {
  switch (letter) {
    case 'M':
    case 'L':
      return 2;
    case 'C':
      return 6;
    case 'Q':
      return 4;
    case 'Z':
    case 'z':
      return 0;
    default:
      return undefined;
  }
}

/** The running box; `add` widens it by a point. */
class Extent {
  minX = Infinity;
  minY = Infinity;
  maxX = -Infinity;
  maxY = -Infinity;

  add(x: number, y: number) {
    if (x < this.minX) this.minX = x;
    if (x > this.maxX) this.maxX = x;
    if (y < this.minY) this.minY = y;
    if (y > this.maxY) this.maxY = y;
  }
}

const cubicAt = (p0: number, p1: number, p2: number, p3: number, t: number) => {
  const u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
};

const quadAt = (p0: number, p1: number, p2: number, t: number) => {
  const u = 1 - t;
  return u * u * p0 + 2 * u * t * p1 + t * t * p2;
};

/** Adds the points of a cubic segment at the parameters in (0, 1) where the axis (p0..p3) turns. */
function addCubicExtremes(box: Extent, p0: number, p1: number, p2: number, p3: number, x: readonly number[], y: readonly number[]) {
  // Derivative of the cubic Bézier, divided by 3: a t² + b t + c.
  const a = -p0 + 3 * p1 - 3 * p2 + p3;
  const b = 2 * (p0 - 2 * p1 + p2);
  const c = p1 - p0;
  if (Math.abs(a) < 1e-12) {
    if (Math.abs(b) > 1e-12) addCubicAt(box, -c / b, x, y);
  } else {
    const disc = b * b - 4 * a * c;
    if (disc >= 0) {
      const r = Math.sqrt(disc);
      addCubicAt(box, (-b + r) / (2 * a), x, y);
      addCubicAt(box, (-b - r) / (2 * a), x, y);
    }
  }
}

function addCubicAt(box: Extent, t: number, x: readonly number[], y: readonly number[]) {
  if (t > 0 && t < 1) box.add(cubicAt(x[0], x[1], x[2], x[3], t), cubicAt(y[0], y[1], y[2], y[3], t));
}

/** Adds the point of a quadratic segment where the axis (p0..p2) turns, if it turns in (0, 1). */
function addQuadExtreme(box: Extent, p0: number, p1: number, p2: number, x: readonly number[], y: readonly number[]) {
  const d = p0 - 2 * p1 + p2;
  if (Math.abs(d) < 1e-12) return;
  const t = (p0 - p1) / d;
  if (t > 0 && t < 1) box.add(quadAt(x[0], x[1], x[2], t), quadAt(y[0], y[1], y[2], t));
}

/**
 * The box of a path held as its command letters and, in order, the numbers after each
 * (as many as `arityOf` gives; a letter it does not know has none and draws nothing).
 */
export function packedPathBox(letters: string, numbers: ArrayLike<number>): BBox {
  const box = new Extent();
  let x = 0, y = 0, startX = 0, startY = 0;
  // A move is only drawn once a segment leaves it.
  let pendingMove = false;
  const begin = () => {
    if (pendingMove) box.add(x, y);
    pendingMove = false;
  };
  const xs = [0, 0, 0, 0];
  const ys = [0, 0, 0, 0];
  let k = 0;
  for (let i = 0; i < letters.length; i++) {
    const letter = letters[i];
    switch (letter) {
      case 'M':
        x = startX = numbers[k];
        y = startY = numbers[k + 1];
        pendingMove = true;
        break;
      case 'L':
        begin();
        x = numbers[k];
        y = numbers[k + 1];
        box.add(x, y);
        break;
      case 'C': {
        begin();
        xs[0] = x; xs[1] = numbers[k]; xs[2] = numbers[k + 2]; xs[3] = numbers[k + 4];
        ys[0] = y; ys[1] = numbers[k + 1]; ys[2] = numbers[k + 3]; ys[3] = numbers[k + 5];
        addCubicExtremes(box, xs[0], xs[1], xs[2], xs[3], xs, ys);
        addCubicExtremes(box, ys[0], ys[1], ys[2], ys[3], xs, ys);
        x = xs[3];
        y = ys[3];
        box.add(x, y);
        break;
      }
      case 'Q': {
        begin();
        xs[0] = x; xs[1] = numbers[k]; xs[2] = numbers[k + 2];
        ys[0] = y; ys[1] = numbers[k + 1]; ys[2] = numbers[k + 3];
        addQuadExtreme(box, xs[0], xs[1], xs[2], xs, ys);
        addQuadExtreme(box, ys[0], ys[1], ys[2], xs, ys);
        x = xs[2];
        y = ys[2];
        box.add(x, y);
        break;
      }
      case 'Z':
      case 'z':
        begin();
        x = startX;
        y = startY;
        break;
    }
    k += arityOf(letter) ?? 0;
  }
  if (box.minX === Infinity) return { left: 0, top: 0, width: 0, height: 0 };
  return { left: box.minX, top: box.minY, width: box.maxX - box.minX, height: box.maxY - box.minY };
}

/** The box of a path given as one array per command. */
export function pathBox(commands: readonly PathCommand[]): BBox {
  let letters = '';
  const numbers: number[] = [];
  for (const cmd of commands) {
    const letter = cmd[0];
    const n = arityOf(letter);
    if (n === undefined) continue;
    letters += letter;
    for (let i = 1; i <= n; i++) numbers.push(cmd[i] as number);
  }
  return packedPathBox(letters, numbers);
}
