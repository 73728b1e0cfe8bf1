import { describe, expect, test } from 'vitest';
import { crossingPath } from '../testing/longPaths';
import { LONG_PATH_SEGMENTS, PIECE_SEGMENTS, strokePieces, type PathPiece } from './strokePieces';

type Commands = (string | number)[][];
const arity: Record<string, number> = { M: 2, L: 2, Q: 4, C: 6, Z: 0 };

function packed(commands: Commands) {
  return { letters: commands.map((c) => c[0]).join(''), numbers: commands.flatMap((c) => c.slice(1) as number[]) };
}

/** Each drawn segment as its start point and the numbers after its letter. */
function segments(letters: string, v: readonly number[]) {
  const out: { letter: string; p: number[] }[] = [];
  let [x, y, sx, sy, k] = [0, 0, 0, 0, 0];
  for (const c of letters) {
    const n = v.slice(k, k + arity[c]);
    k += arity[c];
    if (c === 'M') [x, y, sx, sy] = [n[0], n[1], n[0], n[1]];
    else if (c === 'Z') [x, y] = [sx, sy];
    else {
      out.push({ letter: c, p: [x, y, ...n] });
      [x, y] = n.slice(-2);
    }
  }
  return out;
}

/** The point at `t` of a segment (start point first), by its polynomial. */
function at(s: { letter: string; p: number[] }, t: number): [number, number] {
  const p = s.p;
  const u = 1 - t;
  if (s.letter === 'L') return [u * p[0] + t * p[2], u * p[1] + t * p[3]];
  if (s.letter === 'Q') return [u * u * p[0] + 2 * u * t * p[2] + t * t * p[4], u * u * p[1] + 2 * u * t * p[3] + t * t * p[5]];
  const [a, b, c, d] = [u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t];
  return [a * p[0] + b * p[2] + c * p[4] + d * p[6], a * p[1] + b * p[3] + c * p[5] + d * p[7]];
}

/** Whether every point of the pieces' segments (at 0, ¼, ½, ¾ and 1) lies on the path at a quarter step. */
function onThePath(pieces: PathPiece[], commands: Commands) {
  const { letters, numbers } = packed(commands);
  const marks = new Set<string>();
  const key = ([x, y]: [number, number]) => `${x.toFixed(6)} ${y.toFixed(6)}`;
  for (const s of segments(letters, numbers)) for (let q = 0; q <= 8; q++) marks.add(key(at(s, q / 8)));
  return pieces.every((piece) => segments(piece.letters, piece.numbers).every((s) => [0, 0.25, 0.5, 0.75, 1].every((t) => marks.has(key(at(s, t))))));
}

const lines = (n: number): Commands => [['M', 0, 0], ...Array.from({ length: n }, (_, i) => ['L', (i * 13) % 100, (i * 17) % 60])];
const quads = (n: number): Commands => [['M', 0, 0], ...Array.from({ length: n }, (_, i) => ['Q', (i * 29) % 100, (i * 3) % 60, (i * 31) % 100, (i * 7) % 60])];

describe('cutting a long stroke into pieces', () => {
  const uncut: [string, Commands, string, string][] = [
    ['a path of fewer segments', crossingPath(LONG_PATH_SEGMENTS - 1), 'butt', 'miter'],
    ['square ends', crossingPath(1500), 'square', 'round'],
    ['round ends with mitred joins', crossingPath(1500), 'round', 'miter'],
    ['round ends with bevelled joins', crossingPath(1500), 'round', 'bevel'],
    ['a command it does not know', [...crossingPath(1500), ['A', 1, 1, 0, 0, 1, 5, 5]], 'butt', 'miter'],
  ];
  test.each(uncut)('%s: left whole', (_, commands, cap, join) => {
    const { letters, numbers } = packed(commands);
    expect(strokePieces(letters, numbers, cap, join)).toBeNull();
  });

  const cut: [string, Commands, string, string][] = [
    ['cubic curves, butt ends', crossingPath(2345), 'butt', 'miter'],
    ['lines, butt ends', lines(1500), 'butt', 'bevel'],
    ['quadratic curves, round ends and joins', quads(1500), 'round', 'round'],
  ];
  test.each(cut)('%s: pieces of about a hundred segments, cut halfway along segments of the path', (_, commands, cap, join) => {
    const { letters, numbers } = packed(commands);
    const pieces = strokePieces(letters, numbers, cap, join)!;
    const count = segments(letters, numbers).length;
    expect(pieces.length).toBeGreaterThanOrEqual(Math.floor(count / PIECE_SEGMENTS));
    for (const p of pieces) {
      expect(p.letters[0]).toBe('M');
      expect(segments(p.letters, p.numbers).length).toBeLessThanOrEqual(PIECE_SEGMENTS + 2);
    }
    expect(onThePath(pieces, commands)).toBe(true);
    // Each cut piece ends where the next begins, halfway along a segment, not at a corner.
    const corners = new Set(segments(letters, numbers).map((s) => `${s.p[0]} ${s.p[1]}`));
    let cuts = 0;
    for (let i = 1; i < pieces.length; i++) {
      const last = pieces[i - 1].numbers.slice(-2);
      const first = pieces[i].numbers.slice(0, 2);
      if (last[0] !== first[0] || last[1] !== first[1]) continue;
      cuts++;
      expect(corners.has(`${first[0]} ${first[1]}`)).toBe(false);
    }
    expect(cuts).toBeGreaterThan(0);
  });

  test('a closed subpath with butt ends stays whole in one piece; with round ends and joins its close is a line back to its start', () => {
    const commands = crossingPath(1500, 130);
    const { letters, numbers } = packed(commands);
    const butt = strokePieces(letters, numbers, 'butt', 'miter')!;
    const closes = letters.split('Z').length - 1;
    expect(butt.map((p) => p.letters.split('Z').length - 1).reduce((a, b) => a + b, 0)).toBe(closes);
    // Each closed subpath is whole in one piece: from its start to its close, all 130 segments.
    for (const p of butt) {
      for (let z = p.letters.indexOf('Z'); z >= 0; z = p.letters.indexOf('Z', z + 1)) {
        const m = p.letters.lastIndexOf('M', z);
        expect(p.letters.slice(m + 1, z)).toBe('C'.repeat(130));
      }
    }
    expect(butt.length).toBeGreaterThan(5);
    const round = strokePieces(letters, numbers, 'round', 'round')!;
    expect(round.some((p) => p.letters.includes('Z'))).toBe(false);
    expect(onThePath(round, [...commands, ...closesAsLines(commands)])).toBe(true);
  });
});

/** The lines a path's closes draw, each from the point before it back to its subpath's start. */
function closesAsLines(commands: Commands): Commands {
  const out: Commands = [];
  let start: number[] = [0, 0];
  let last: number[] = [0, 0];
  for (const c of commands) {
    if (c[0] === 'M') start = c.slice(1) as number[];
    if (c[0] === 'Z') {
      out.push(['M', last[0], last[1]], ['L', start[0], start[1]]);
      last = start;
    } else last = c.slice(-2) as number[];
  }
  return out;
}
