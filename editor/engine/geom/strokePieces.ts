// A long path's stroke cut into pieces that paint the same outline. The browser strokes a path
// that crosses itself many times in time that grows with the square of its crossings (one of
// 20,000 curves inside a small box takes seconds); pieces of a hundred segments each hold few
// crossings, so their strokes together take a fraction of that.
//
// A piece ends halfway along a segment and the next begins there, so every join of the path
// stays inside one piece with the two segments it joins. At such a cut a butt end meets the
// next piece's butt end flush, and a round end lies inside the stroke of the segment when joins
// are round as well (a round-capped, round-joined stroke is the path swept by a disc). Square
// ends, and round ends with other joins, would reach past the path's own outline: such strokes
// are not cut. A closed subpath is cut only when its stroke is round-capped and round-joined
// (its close is then a line back to its start); otherwise it stays whole in one piece.

/** Segments of a piece. */
export const PIECE_SEGMENTS = 100;
/** From this many segments a stroke is cut into pieces: below it, one stroke takes well under a frame's worth of pieces. */
export const LONG_PATH_SEGMENTS = 1000;

/** One piece: command letters (M first) and their numbers, as the path holds them. */
export interface PathPiece {
  letters: string;
  numbers: number[];
}

const arity: Record<string, number> = { M: 2, L: 2, Q: 4, C: 6, Z: 0 };

/** Whether a stroke of these ends and joins can be cut halfway along a segment without changing its outline. */
export function cuttable(cap: string, join: string): boolean {
  return cap === 'butt' || (cap === 'round' && join === 'round');
}

/** How many drawn segments (lines and curves) the letters hold. */
export function segmentCount(letters: string): number {
  let n = 0;
  for (let i = 0; i < letters.length; i++) {
    const c = letters[i];
    if (c === 'L' || c === 'C' || c === 'Q') n++;
  }
  return n;
}

/**
 * The pieces whose strokes together paint the stroke of the path (letters, numbers as
 * `tracePath` reads them), with at most about `size` segments each; null when the path is too
 * short to need them, its ends and joins cannot be cut, or a command is not one of M L Q C Z.
 */
export function strokePieces(letters: string, v: readonly number[], cap: string, join: string, size = PIECE_SEGMENTS, from = LONG_PATH_SEGMENTS): PathPiece[] | null {
  if (!cuttable(cap, join) || segmentCount(letters) < from) return null;
  const discs = cap === 'round';
  const n = letters.length;
  // Whether the subpath each command belongs to ends in a close.
  const closes = new Uint8Array(n);
  let closed = 0;
  for (let i = n - 1; i >= 0; i--) {
    closes[i] = closed;
    const c = letters[i];
    if (arity[c] === undefined) return null;
    if (c === 'Z') closed = 1;
    else if (c === 'M') closed = 0;
  }
  const pieces: PathPiece[] = [];
  let letterOut = '';
  let numbers: number[] = [];
  let segments = 0;
  let x = 0;
  let y = 0;
  let sx = 0;
  let sy = 0;
  // Whether the piece has begun a subpath at the current point; segments of the path's current subpath.
  let begun = false;
  let sub = 0;
  const flush = () => {
    if (letterOut) pieces.push({ letters: letterOut, numbers });
    letterOut = '';
    numbers = [];
    segments = 0;
    begun = false;
  };
  const begin = () => {
    if (begun) return;
    letterOut += 'M';
    numbers.push(x, y);
    begun = true;
  };
  let k = 0;
  for (let i = 0; i < n; i++) {
    const c = letters[i];
    if (c === 'M') {
      if (segments >= size) flush();
      x = sx = v[k];
      y = sy = v[k + 1];
      k += 2;
      letterOut += 'M';
      numbers.push(x, y);
      begun = true;
      sub = 0;
      continue;
    }
    if (c === 'Z') {
      // A close of no segments (a dot) is kept as it is.
      if (discs && sub > 0) {
        // Round ends and joins: the close is a line back to the start, and a new subpath follows.
        begin();
        letterOut += 'L';
        numbers.push(sx, sy);
        segments++;
        begun = false;
      } else {
        letterOut += 'Z';
        begun = false;
      }
      x = sx;
      y = sy;
      sub = 0;
      continue;
    }
    // A subpath after a close begins at the closed one's start: a piece may begin with it.
    if (segments >= size && !begun) flush();
    begin();
    const cut = segments >= size && (discs || !closes[i]);
    const n = arity[c];
    if (cut) {
      const points = [x, y];
      for (let j = 0; j < n; j++) points.push(v[k + j]);
      const [first, second] = halves(points);
      letterOut += c;
      numbers.push(...first);
      flush();
      x = first[first.length - 2];
      y = first[first.length - 1];
      begin();
      letterOut += c;
      numbers.push(...second);
    } else {
      letterOut += c;
      for (let j = 0; j < n; j++) numbers.push(v[k + j]);
    }
    x = v[k + n - 2];
    y = v[k + n - 1];
    k += arity[c];
    segments++;
    sub++;
  }
  flush();
  return pieces;
}

/**
 * A line's or curve's two halves, cut at its middle (de Casteljau at ½): from its points (x, y
 * pairs, the start first), each half's points after its start. The first ends at the cut point.
 */
export function halves(points: readonly number[]): [number[], number[]] {
  const first: number[] = [];
  const ends: number[][] = [];
  let row = points;
  while (row.length > 2) {
    const next: number[] = [];
    for (let i = 0; i + 3 < row.length; i += 2) next.push((row[i] + row[i + 2]) / 2, (row[i + 1] + row[i + 3]) / 2);
    first.push(next[0], next[1]);
    ends.push(next.slice(-2));
    row = next;
  }
  // The last row's one point is the cut itself, where the second half starts.
  ends.pop();
  return [first, [...ends.reverse().flat(), ...points.slice(-2)]];
}
