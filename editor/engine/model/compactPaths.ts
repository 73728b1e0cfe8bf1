// Path commands held compactly. The canvas layer keeps a path as one small array per command,
// each number in it a separate heap object: a hand-drawn outline of a dozen curves costs well
// over a kilobyte that way. Here a path's commands are one string of command letters and one
// array of plain numbers, and the element's `path` reads as the same list of commands it was
// given (a list whose commands are made when read). The layer draws straight from the numbers.
import { Path } from 'fabric';
import { tracePath } from '../render/drawRecords';
import { addMember, replaceMember } from '../library/patch';

type Command = (string | number)[];

/** How many numbers follow each command letter in a simplified path (all the layer draws). */
const arity: Record<string, number> = { M: 2, L: 2, Q: 4, C: 6, Z: 0 };

interface Packed {
  letters: string;
  numbers: number[];
  /** Set once the list was changed in place: from then on it is held as given. */
  plain: Command[] | null;
  /** The last command read and where its numbers start, for reading in order. */
  at: number;
  offset: number;
}

const packs = new WeakMap<Command[], Packed>();
/** Read from a compact list, its packed form. */
const PACKED = Symbol('packed');

// Outlines made by the same steps share their letters.
const letterTexts = new Map<string, string>();
function shared(letters: string): string {
  const kept = letterTexts.get(letters);
  if (kept !== undefined) return kept;
  if (letterTexts.size < 1024) letterTexts.set(letters, letters);
  return letters;
}

function pack(commands: readonly unknown[]): Packed | null {
  const numbers: number[] = [];
  let letters = '';
  for (const c of commands) {
    if (!Array.isArray(c) || typeof c[0] !== 'string') return null;
    const n = arity[c[0]];
    if (n === undefined || c.length !== n + 1) return null;
    for (let i = 1; i <= n; i++) {
      if (typeof c[i] !== 'number') return null;
      numbers.push(c[i]);
    }
    letters += c[0];
  }
  return { letters: shared(letters), numbers: numbers.slice(), plain: null, at: 0, offset: 0 };
}

function command(p: Packed, index: number): Command {
  if (index < p.at) {
    p.at = 0;
    p.offset = 0;
  }
  for (; p.at < index; p.at++) p.offset += arity[p.letters[p.at]];
  const letter = p.letters[index];
  const k = p.offset;
  const v = p.numbers;
  switch (arity[letter]) {
    case 0: return [letter];
    case 2: return [letter, v[k], v[k + 1]];
    case 4: return [letter, v[k], v[k + 1], v[k + 2], v[k + 3]];
    default: return [letter, v[k], v[k + 1], v[k + 2], v[k + 3], v[k + 4], v[k + 5]];
  }
}

function unpack(p: Packed): Command[] {
  const out: Command[] = [];
  for (let i = 0; i < p.letters.length; i++) out.push(command(p, i));
  return out;
}

function* commands(p: Packed): Generator<Command> {
  for (let i = 0; i < p.letters.length; i++) yield command(p, i);
}

const indexOf = (key: string | symbol, count: number): number => {
  if (typeof key !== 'string') return -1;
  const i = Number(key);
  return Number.isInteger(i) && i >= 0 && i < count && String(i) === key ? i : -1;
};

/** The list in its plain form, made once a caller changes it in place. */
function plainOf(p: Packed): Command[] {
  if (!p.plain) p.plain = unpack(p);
  return p.plain;
}

const handler: ProxyHandler<Command[]> = {
  get(target, key, receiver) {
    const p = packs.get(target)!;
    if (key === PACKED) return p;
    if (p.plain) return Reflect.get(p.plain, key);
    if (key === 'length') return p.letters.length;
    if (key === Symbol.iterator) return () => commands(p);
    const i = indexOf(key, p.letters.length);
    return i >= 0 ? command(p, i) : Reflect.get(target, key, receiver);
  },
  has(target, key) {
    const p = packs.get(target)!;
    if (p.plain) return Reflect.has(p.plain, key);
    return indexOf(key, p.letters.length) >= 0 || Reflect.has(target, key);
  },
  ownKeys(target) {
    const p = packs.get(target)!;
    if (p.plain) return Reflect.ownKeys(p.plain);
    return [...Array.from({ length: p.letters.length }, (_, i) => String(i)), 'length'];
  },
  getOwnPropertyDescriptor(target, key) {
    const p = packs.get(target)!;
    if (p.plain) {
      const d = Reflect.getOwnPropertyDescriptor(p.plain, key);
      return key === 'length' ? d : d && { ...d, configurable: true };
    }
    if (key === 'length') return { value: p.letters.length, writable: true, enumerable: false, configurable: false };
    const i = indexOf(key, p.letters.length);
    return i >= 0 ? { value: command(p, i), writable: true, enumerable: true, configurable: true } : undefined;
  },
  set(target, key, value) {
    return Reflect.set(plainOf(packs.get(target)!), key, value);
  },
  deleteProperty(target, key) {
    return Reflect.deleteProperty(plainOf(packs.get(target)!), key);
  },
  defineProperty(target, key, descriptor) {
    return Reflect.defineProperty(plainOf(packs.get(target)!), key, descriptor);
  },
};

function listOf(p: Packed): Command[] {
  const target: Command[] = [];
  packs.set(target, p);
  return new Proxy(target, handler);
}

/** The commands as a compact list that reads as `commands` does; other values as they are. */
export function compactCommands(commands: unknown): unknown {
  if (!Array.isArray(commands) || (commands as { [PACKED]?: Packed })[PACKED]) return commands;
  const p = pack(commands);
  return p ? listOf(p) : commands;
}

/** The letters and numbers of a compact list that was not changed in place, else null. */
export function packedCommands(list: unknown): { letters: string; numbers: readonly number[] } | null {
  const p = Array.isArray(list) ? (list as { [PACKED]?: Packed })[PACKED] : undefined;
  return p && !p.plain ? p : null;
}

type Stored = { _commands?: unknown; pathOffset: { x: number; y: number } };
type Settable = Stored & { path: unknown; _setPath(path: unknown, adjustPosition?: boolean): void; setBoundingBox(adjustPosition?: boolean): void };
type Drawn = Stored & { path: unknown; _renderPathCommands(ctx: CanvasRenderingContext2D): void };
type Written = Drawn & { toObject(props?: string[]): object };
const paths = Path.prototype as unknown as Settable & Written;
/** The layer's own way to give a path its commands: every command simplified into a new one first. */
export const layerSetPath = paths._setPath;

export function holdPathsCompactly() {
  addMember('Path.prototype', paths, 'path', {
    get(this: Stored) {
      return this._commands;
    },
    set(this: Stored, value: unknown) {
      this._commands = compactCommands(value);
    },
  });

  // Commands that are already absolute and simple, as every stored record and the program's own
  // outlines give them, are packed as they come: the layer's simplifying would copy each command
  // into a new one equal to it, only for the copies to be packed and dropped.
  replaceMember('Path.prototype', paths, '_setPath', (plainSetPath) => function (this: Settable, path: unknown, adjustPosition?: boolean) {
    const from = Array.isArray(path) ? (path as { [PACKED]?: Packed })[PACKED] : undefined;
    // A list another element holds is copied: the two must not change together.
    const p = from && !from.plain ? { ...from, numbers: from.numbers.slice(), at: 0, offset: 0 } : Array.isArray(path) ? pack(path) : null;
    if (!p) {
      plainSetPath.call(this, path, adjustPosition);
      return;
    }
    this.path = listOf(p);
    this.setBoundingBox(adjustPosition);
  });

  replaceMember('Path.prototype', paths, '_renderPathCommands', (layerCommands) => function (this: Drawn, ctx: CanvasRenderingContext2D) {
    const p = packedCommands(this.path);
    if (!p) {
      layerCommands.call(this, ctx);
      return;
    }
    ctx.beginPath();
    tracePath(ctx, p.letters, p.numbers, -this.pathOffset.x, -this.pathOffset.y);
  });

  // Records are written from the numbers too: the layer's own writer copies each command through the list's reads.
  replaceMember('Path.prototype', paths, 'toObject', (layerToObject) => function (this: Written, props?: string[]) {
    const p = packedCommands(this.path);
    if (!p) return layerToObject.call(this, props);
    const above = (Object.getPrototypeOf(Path.prototype) as Written).toObject;
    return { ...above.call(this, props), path: unpack(p as Packed) };
  });
}
