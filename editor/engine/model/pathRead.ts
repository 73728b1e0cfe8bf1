// Path geometry of a record read whole, or not at all. The canvas layer reads a command short of
// numbers as it stands and draws it, then writes the numbers it lacked as nulls, which no reader
// takes again: the element would be shown once and lost at the next load. Here every command
// must carry the numbers its letter takes, in a list of commands or in path text.

export type PathCommand = [string, ...number[]];

/** Numbers each command letter takes (SVG path data; the canvas layer reads every one of them). */
const arity: Readonly<Record<string, number>> = {
  M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0,
  m: 2, l: 2, h: 1, v: 1, c: 6, s: 4, q: 4, t: 2, a: 7, z: 0,
};

/**
 * More commands than this in one path are refused: a pencil stroke of this many commands would
 * take half an hour of drawing without lifting the pen, while a document's million commands
 * hold the page for seconds at every start and every save.
 */
export const MAX_PATH_COMMANDS = 200_000;

const isCommandLetter = (c: unknown): c is string => typeof c === 'string' && Object.hasOwn(arity, c);

/** Whether a list holds commands of a known letter, each with exactly the finite numbers it takes. */
export function isCommandList(value: unknown): value is PathCommand[] {
  if (!Array.isArray(value) || value.length > MAX_PATH_COMMANDS) return false;
  for (const c of value) {
    if (!Array.isArray(c) || !isCommandLetter(c[0]) || c.length !== arity[c[0]] + 1) return false;
    for (let i = 1; i < c.length; i++) if (typeof c[i] !== 'number' || !Number.isFinite(c[i])) return false;
  }
  return true;
}

const isDigit = (c: number) => c >= 48 && c <= 57;
const isSeparator = (c: number) => c === 32 || c === 44 || (c >= 9 && c <= 13);
const isLetterCode = (c: number) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122);

/**
 * The commands of path text, or null when any part of it cannot be read: an unknown letter, a
 * stray character, a number that is not one, or a command short of numbers. Numbers following a
 * command make further commands of its letter (of a line after a move), as the format says.
 * Read a character at a time: a path of 200,000 commands takes some tens of milliseconds.
 */
export function readPathText(text: string): PathCommand[] | null {
  const out: PathCommand[] = [];
  const end = text.length;
  let at = 0;
  const skip = () => {
    while (at < end && isSeparator(text.charCodeAt(at))) at++;
  };
  /** The number at `at`, or NaN when none stands there. */
  const number = (): number => {
    const from = at;
    let c = text.charCodeAt(at);
    const negative = c === 45;
    if (c === 43 || c === 45) c = text.charCodeAt(++at);
    let digits = 0;
    // Whole numbers, the most part of any path text, are added up as they are read.
    let whole = 0;
    while (isDigit(c)) {
      whole = whole * 10 + (c - 48);
      digits++;
      c = text.charCodeAt(++at);
    }
    if (c !== 46 && c !== 69 && c !== 101 && digits > 0 && digits < 16) return negative ? -whole : whole;
    if (c === 46) {
      c = text.charCodeAt(++at);
      while (isDigit(c)) {
        digits++;
        c = text.charCodeAt(++at);
      }
    }
    if (digits === 0) return NaN;
    if (c === 69 || c === 101) {
      c = text.charCodeAt(++at);
      if (c === 43 || c === 45) c = text.charCodeAt(++at);
      if (!isDigit(c)) return NaN;
      while (isDigit(c)) c = text.charCodeAt(++at);
    }
    return Number(text.slice(from, at));
  };
  /** An arc's flag: one digit, 0 or 1, which may stand without a separator. */
  const flag = (): number => {
    const c = text.charCodeAt(at);
    if (c !== 48 && c !== 49) return NaN;
    at++;
    return c - 48;
  };
  skip();
  while (at < end) {
    const letter = text[at++];
    if (!isCommandLetter(letter)) return null;
    const n = arity[letter];
    skip();
    if (n === 0) {
      out.push([letter]);
      continue;
    }
    const arc = letter === 'a' || letter === 'A';
    let repeat = letter;
    // Numbers before the next letter are further commands of the same kind.
    do {
      const command = new Array<string | number>(n + 1) as PathCommand;
      command[0] = repeat;
      for (let i = 1; i <= n; i++) {
        const v = arc && (i === 4 || i === 5) ? flag() : number();
        if (!Number.isFinite(v)) return null;
        command[i] = v;
        skip();
      }
      out.push(command);
      if (out.length > MAX_PATH_COMMANDS) return null;
      if (repeat === 'M') repeat = 'L';
      else if (repeat === 'm') repeat = 'l';
    } while (at < end && !isLetterCode(text.charCodeAt(at)));
  }
  return out;
}

/** The record's path as commands, read whole from a list or text; null when it cannot be. */
export function pathCommandsOf(value: unknown): PathCommand[] | null {
  if (typeof value === 'string') return readPathText(value);
  return isCommandList(value) ? value : null;
}
