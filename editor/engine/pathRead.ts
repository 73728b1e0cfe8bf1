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

const NUMBER = /[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/y;
const SEPARATORS = /[\s,]*/y;
const FLAG = /[01]/y;

/**
 * The commands of path text, or null when any part of it cannot be read: an unknown letter, a
 * stray character, a number that is not one, or a command short of numbers. Numbers following a
 * command make further commands of its letter (of a line after a move), as the format says.
 */
export function readPathText(text: string): PathCommand[] | null {
  const out: PathCommand[] = [];
  let at = 0;
  const skip = () => {
    SEPARATORS.lastIndex = at;
    SEPARATORS.exec(text);
    at = SEPARATORS.lastIndex;
  };
  const take = (re: RegExp): number | null => {
    re.lastIndex = at;
    const m = re.exec(text);
    if (!m) return null;
    at = re.lastIndex;
    return Number(m[0]);
  };
  skip();
  while (at < text.length) {
    const letter = text[at++];
    if (!isCommandLetter(letter)) return null;
    const n = arity[letter];
    skip();
    if (n === 0) {
      out.push([letter]);
      continue;
    }
    let repeat = letter;
    do {
      const command: PathCommand = [repeat];
      for (let i = 0; i < n; i++) {
        // An arc's two flags are single digits, which may stand without a separator.
        const v = (letter === 'a' || letter === 'A') && (i === 3 || i === 4) ? take(FLAG) : take(NUMBER);
        if (v === null || !Number.isFinite(v)) return null;
        command.push(v);
        skip();
      }
      out.push(command);
      if (out.length > MAX_PATH_COMMANDS) return null;
      if (repeat === 'M') repeat = 'L';
      else if (repeat === 'm') repeat = 'l';
      // Further numbers before the next letter are another command of the same kind.
    } while (at < text.length && !/[a-zA-Z]/.test(text[at]));
  }
  return out;
}

/** The record's path as commands, read whole from a list or text; null when it cannot be. */
export function pathCommandsOf(value: unknown): PathCommand[] | null {
  if (typeof value === 'string') return readPathText(value);
  return isCommandList(value) ? value : null;
}
