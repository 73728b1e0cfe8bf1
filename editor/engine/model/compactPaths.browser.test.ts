import { afterEach, describe, expect, test } from 'vitest';
import { Group, Path, type FabricObject } from 'fabric';
import { compactCommands, layerSetPath, packedCommands } from './compactPaths';
import { drawEverything } from '../testing/everyForm';
import { mountEngine, type Mounted } from '../testing/mountEngine';

let m: Mounted | undefined;
afterEach(() => {
  m?.unmount();
  m = undefined;
});

type Command = (string | number)[];
const lists: [string, Command[]][] = [
  ['lines', [['M', 0, 0], ['L', 10.25, -3], ['L', 1e-9, 7]]],
  ['curves and a close', [['M', 1.5, 2.5], ['C', 1, 2, 3, 4, 5, 6], ['Q', -1, -2, -0, 0.1], ['Z']]],
  ['nothing', []],
];

/** Every way the program and the canvas layer read a path's commands. */
function readings(list: Command[]) {
  const out: unknown[] = [];
  for (const c of list) out.push(c);
  return {
    json: JSON.stringify(list),
    isArray: Array.isArray(list),
    length: list.length,
    indexed: Array.from({ length: list.length }, (_, i) => list[i]),
    iterated: out,
    spread: [...list],
    mapped: list.map((c) => c.slice()),
    last: list.at(-1),
    keys: Object.keys(list),
    has: [0 in list, list.length in list],
  };
}

describe('compact path commands', () => {
  test.each(lists)('%s read as the plain list does', (_, plain) => {
    const compact = compactCommands(structuredClone(plain)) as Command[];
    expect(packedCommands(compact)).not.toBeNull();
    expect(readings(compact)).toEqual(readings(plain));
    expect(compactCommands(compact)).toBe(compact);
  });

  test.each([
    ['an arc, which the layer does not draw', [['M', 0, 0], ['A', 1, 1, 0, 0, 1, 5, 5]]],
    ['a number given as text', [['M', '1', 2]]],
    ['a command with a number missing', [['L', 1]]],
  ])('a list the compact form cannot hold is kept as it is: %s', (_, list) => {
    expect(compactCommands(list)).toBe(list);
  });

  test('a change made in place is kept, and the list is drawn from it from then on', () => {
    const compact = compactCommands([['M', 0, 0], ['L', 5, 5]]) as Command[];
    compact[1] = ['L', 9, 9];
    compact.push(['Z']);
    expect(JSON.parse(JSON.stringify(compact))).toEqual([['M', 0, 0], ['L', 9, 9], ['Z']]);
    expect(packedCommands(compact)).toBeNull();
  });

  test.each<[string, (list: Command[]) => void]>([
    ['a delete', (list) => void delete list[1]],
    ['a defined property', (list) => void Object.defineProperty(list, 0, { value: ['M', 4, 4], writable: true, enumerable: true, configurable: true })],
    ['a shorter length', (list) => void (list.length = 1)],
  ])('%s made in place reads as on the plain list, and the list is no longer compact', (_, change) => {
    const plain: Command[] = [['M', 0, 0], ['L', 5, 5], ['L', 7, 1]];
    const compact = compactCommands(structuredClone(plain)) as Command[];
    change(plain);
    change(compact);
    expect(readings(compact)).toEqual(readings(plain));
    expect(packedCommands(compact)).toBeNull();
  });

  test('a new path, and one given other commands later, hold them compactly', () => {
    const p = new Path('M 0 0 L 10 10 Q 20 0 30 10');
    expect(packedCommands(p.path)?.letters).toBe('MLQ');
    p._setPath('M 0 0 C 1 2 3 4 5 6 Z', false);
    expect(packedCommands(p.path)?.letters).toBe('MCZ');
    expect(p.toObject().path).toEqual([['M', 0, 0], ['C', 1, 2, 3, 4, 5, 6], ['Z']]);
  });

  const placed = { originX: 'left', originY: 'top', left: 12.5, top: -7, strokeWidth: 3, scaleX: 1.5, angle: 20 } as const;
  const givenCommands: [string, unknown, object][] = [
    ['absolute simple commands, as records hold them', [['M', 27.5, 0], ['C', 30.1, 2.2, 55, 20, 55, 23.5], ['Q', 40, 47, 27.5, 47], ['L', -0, 23.5], ['Z']], placed],
    ['a negative zero, a close in lower case and a move at the end', [['M', -0, 0], ['L', 5, 5], ['z'], ['M', 9, 9]], {}],
    ['relative commands', [['m', 10, 10], ['l', 5, 0], ['c', 1, 2, 3, 4, 5, 6], ['q', 1, 1, 2, 0], ['z']], placed],
    ['shorthand commands', [['M', 10, 10], ['C', 1, 2, 3, 4, 5, 6], ['S', 1, 1, 4, 4], ['Q', 0, 0, 3, 3], ['T', 3, 3], ['H', 4], ['V', -2], ['z']], placed],
    ['relative and shorthand commands', [['m', 10, 10], ['l', 5, 0], ['c', 1, 2, 3, 4, 5, 6], ['s', 1, 1, 4, 4], ['t', 3, 3], ['h', 4], ['v', -2], ['z']], placed],
    ['a command with a number too many', [['M', 0, 0], ['L', 10, 10, 99], ['Z', 1]], placed],
    ['a number given as text', [['M', '1', 2], ['L', 5, 5]], {}],
    ['an arc', [['M', 0, 0], ['A', 10, 10, 0, 0, 1, 20, 0]], placed],
    ['text', 'M 0 0 L 40 20 Q 10 30 0 40 z', placed],
    ['nothing', [], placed],
  ];
  /** A path's own properties in order, its commands by what they read as and how they are held. */
  const stateOf = (p: Path) => {
    const bag = p as unknown as Record<string, unknown>;
    const values = Object.keys(bag).filter((k) => !['id', 'cacheKey', '_commands'].includes(k)).map((k) => [k, bag[k]]);
    const packed = packedCommands(p.path);
    return { keys: Object.keys(bag), values, commands: JSON.stringify(p.path), packed: packed && { letters: packed.letters, numbers: [...packed.numbers] } };
  };
  test.each(givenCommands)('a path given %s ends as the layer\'s own simplifying leaves it', (_, commands, options) => {
    const own = Path.prototype._setPath;
    const made = (layerWay: boolean) => {
      if (layerWay) Path.prototype._setPath = layerSetPath;
      try {
        return new Path(structuredClone(commands) as never, { ...options });
      } finally {
        Path.prototype._setPath = own;
      }
    };
    const [short, layer] = [made(false), made(true)];
    expect(stateOf(short)).toEqual(stateOf(layer));
  });

  test('a path given another path\'s commands holds its own copy', () => {
    const first = new Path([['M', 0, 0], ['L', 10, 10], ['C', 1, 2, 3, 4, 5, 6]]);
    const second = new Path(first.path);
    second.path[1] = ['L', 90, 90];
    (second.path as unknown as Command[]).push(['Z']);
    expect(JSON.stringify(first.path)).toBe('[["M",0,0],["L",10,10],["C",1,2,3,4,5,6]]');
    expect(packedCommands(first.path)?.letters).toBe('MLC');
    const third = new Path(second.path);
    expect(JSON.stringify(third.path)).toBe('[["M",0,0],["L",90,90],["C",1,2,3,4,5,6],["Z"]]');
    expect(packedCommands(third.path)?.letters).toBe('MLCZ');
  });

  // Each path the tools make, drawn and written once from its compact commands and once from the plain arrays.
  test('every path the tools make draws the same pixels and writes the same record as from plain arrays', async () => {
    m = mountEngine();
    await drawEverything(m.engine);
    const paths: Path[] = [];
    const collect = (os: FabricObject[]) => os.forEach((o) => (o instanceof Group ? collect(o.getObjects()) : o instanceof Path && paths.push(o)));
    collect(m.engine.canvas.getObjects());
    expect(paths.length).toBeGreaterThan(6);
    const draw = (p: Path) => {
      const c = document.createElement('canvas');
      c.width = 400;
      c.height = 300;
      const ctx = c.getContext('2d')!;
      ctx.translate(200, 150);
      ctx.scale(1.7, 1.7);
      ctx.translate(-p.getCenterPoint().x, -p.getCenterPoint().y);
      p.render(ctx);
      return ctx.getImageData(0, 0, c.width, c.height).data;
    };
    for (const p of paths) {
      expect(packedCommands(p.path), p.qpKind).not.toBeNull();
      const compact = { pixels: draw(p), record: JSON.stringify(p.toObject()) };
      const stored = p as unknown as { _commands: unknown };
      stored._commands = JSON.parse(JSON.stringify(p.path));
      expect(packedCommands(p.path)).toBeNull();
      const plain = { pixels: draw(p), record: JSON.stringify(p.toObject()) };
      expect(plain.record, p.qpKind).toBe(compact.record);
      expect(compact.pixels.some((v) => v !== 0), p.qpKind).toBe(true);
      let differing = 0;
      for (let i = 0; i < plain.pixels.length; i++) if (plain.pixels[i] !== compact.pixels[i]) differing++;
      expect(differing, p.qpKind).toBe(0);
    }
  });
});
