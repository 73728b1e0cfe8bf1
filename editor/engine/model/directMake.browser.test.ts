import { afterEach, describe, expect, test, vi } from 'vitest';
import { IText, Path, StaticCanvas, type FabricObject } from 'fabric';
import { layerSetPath } from './compactPaths';
import type { CanvasEngine } from '../index';
import records from '../testing/everyForm.records.json';
import { mountEngine, type Mounted } from '../testing/mountEngine';
import { click, drag } from '../testing/diagramTestKit';
import { key } from '../testing/pointer';

// Elements are made either the short way or, with `way.reader` on, by the library's own reader
// alone, paths given their commands through the library's own simplifying, as loads made them
// before: everything after must be the same.
const way = vi.hoisted(() => ({ reader: false }));
vi.mock('./directMake', async (importOriginal) => {
  const real = await importOriginal<typeof import('./directMake')>();
  return { ...real, makeDirect: (r: Parameters<typeof real.makeDirect>[0]) => (way.reader ? undefined : real.makeDirect(r)) };
});

let engines: Mounted[] = [];
afterEach(() => {
  engines.forEach((m) => m.unmount());
  engines = [];
  way.reader = false;
});

type Step = (e: CanvasEngine) => unknown;
/**
 * Runs `step` on the engine whose elements the reader made, then on the other, each under its
 * own way. Each engine's history is then written out: one loaded scene's snapshot is kept
 * pending at a time, and the other engine's next load would take it over.
 */
async function both([reader, direct]: CanvasEngine[], step: Step) {
  way.reader = true;
  const setPath = Path.prototype._setPath;
  Path.prototype._setPath = layerSetPath;
  try {
    await step(reader);
    reader.history.map(String);
  } finally {
    way.reader = false;
    Path.prototype._setPath = setPath;
  }
  await step(direct);
  direct.history.map(String);
}

function mountTwo(): CanvasEngine[] {
  engines = [mountEngine(), mountEngine()];
  return engines.map((m) => m.engine);
}

function pixels(e: CanvasEngine) {
  e.canvas.renderAll();
  const el = e.canvas.getElement();
  return e.canvas.getContext().getImageData(0, 0, el.width, el.height).data;
}

function differingBytes(a: Uint8ClampedArray, b: Uint8ClampedArray) {
  let n = 0;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) n++;
  return n;
}

type Bag = Record<string, unknown>;
/** Keys of the library's page-wide counters, which number every paint and picture made. */
const counters = new Set(['id', 'cacheKey']);

/**
 * An element's own properties in order, as plain data, deep: each engine's canvas, the groups
 * above and page objects are named, not followed; members are followed.
 */
function ownState(root: FabricObject): unknown {
  const seen = new Set<unknown>();
  const walk = (v: unknown, depth: number): unknown => {
    if (typeof v === 'function') return '<function>';
    if (v === null || typeof v !== 'object') return typeof v === 'number' && Number.isNaN(v) ? '<NaN>' : v === undefined ? '<undefined>' : v;
    if (v instanceof StaticCanvas) return '<canvas>';
    if (v instanceof Node || v instanceof CanvasRenderingContext2D || v instanceof HTMLImageElement) return `<${v.constructor.name}>`;
    if (seen.has(v)) return '<seen>';
    if (depth > 8) return '<deep>';
    seen.add(v);
    const bag = v as Bag;
    const out: Bag = { '<class>': v.constructor?.name ?? null };
    for (const k of Object.keys(bag)) {
      if ((k === 'group' || k === 'parent') && v !== root && bag[k] !== undefined) out[k] = '<above>';
      else if (counters.has(k) && v !== root) out[k] = '<counter>';
      else if (k === 'cacheKey') out[k] = '<counter>';
      else out[k] = walk(bag[k], depth + 1);
    }
    if (v instanceof Map || v instanceof Set) out['<entries>'] = walk([...v], depth + 1);
    return out;
  };
  return walk(root, 0);
}

const rect = { type: 'Rect', originX: 'left', originY: 'top', left: 10, top: 10, width: 40, height: 30, fill: '#ef4444', stroke: '#1e1e1e', strokeWidth: 2 };
/** Records of the forms the tools do not make, or make only with other values. */
const moreRecords: [string, Bag][] = [
  ['a rectangle with one corner radius, flipped by a negative scale, turned and faded', { ...rect, rx: 6, scaleX: -1.5, scaleY: 0.75, angle: 30, opacity: 0.6, strokeDashArray: [5, 3] }],
  ['a rectangle of no width by its scale, flipped upright, its stroke kept uniform', { ...rect, scaleX: 0, scaleY: -2, strokeUniform: true, strokeWidth: 4 }],
  ['a rectangle filled with a gradient (the reader makes it)', { ...rect, fill: { type: 'linear', coords: { x1: 0, y1: 0, x2: 40, y2: 0 }, colorStops: [{ offset: 0, color: '#ff0000' }, { offset: 1, color: '#0000ff' }] } }],
  ['a rectangle with a key of its own making and a nested value', { ...rect, foo: { a: [1, 2, { b: 3 }] }, qpId: 'abcdefgh', qpKind: 'rect' }],
  ['an ellipse written without its box', { type: 'Ellipse', left: 120, top: 40, rx: 30, ry: 12, fill: 'transparent', stroke: '#2563eb', strokeWidth: 3 }],
  ['a circle of a radius', { type: 'circle', left: 200, top: 50, radius: 18, fill: '#16a34a', scaleY: -1 }],
  ['a triangle', { type: 'Triangle', left: 260, top: 40, width: 40, height: 30, fill: '#eab308', stroke: '#000000', strokeWidth: 1 }],
  ['a polyline and its points', { type: 'Polyline', left: 300, top: 20, points: [{ x: 0, y: 0 }, { x: 30, y: 20 }, { x: 60, y: 0 }], fill: '', stroke: '#9333ea', strokeWidth: 4, strokeLineJoin: 'round' }],
  ['a polygon with a turned box', { type: 'Polygon', left: 380, top: 40, points: [{ x: 0, y: 0 }, { x: 40, y: 10 }, { x: 10, y: 30 }], fill: '#0ea5e9', angle: 15, skewX: 10 }],
  ['a path with quadratic and cubic segments, its box from another measure', { type: 'Path', left: 60, top: 160, width: 123.4, height: 55.5, path: [['M', 0, 0], ['Q', 40, 60, 80, 0], ['C', 90, -20, 110, 20, 120, 0], ['L', 100, 30], ['Z']], fill: '#fca5a5', stroke: '#7f1d1d', strokeWidth: 2 }],
  ['a path given as text', { type: 'Path', left: 200, top: 160, path: 'M 0 0 L 40 20 L 0 40 z', stroke: '#334155', strokeWidth: 3, fill: null }],
  ['a text of two lines with per-character styles and a number weight', { type: 'IText', left: 250, top: 150, text: 'ab\ncd', fontSize: 24, fontWeight: 700, fill: '#111827', styles: [{ start: 1, end: 2, style: { fill: '#dc2626' } }, { start: 3, end: 4, style: { fontStyle: 'italic' } }] }],
  ['a plain text element', { type: 'Text', left: 350, top: 150, text: 'plain', fontSize: 18, fill: '#1f2937', textAlign: 'center', lineHeight: 1.4 }],
  ['a text with no style runs and a lower-case type', { type: 'i-text', left: 450, top: 150, text: 'x', styles: [], underline: true }],
  ['a line', { type: 'Line', x1: 0, y1: 0, x2: 60, y2: 30, left: 500, top: 20, stroke: '#000000', strokeWidth: 2 }],
];

const everyForm = (records as { objects: Bag[] }).objects;

describe('elements made the short way, against the library\'s reader', () => {
  // The record file was written by the code before the short way existed.
  test('the stored forms write their record texts again, and draw the same pixels, made either way', async () => {
    const two = mountTwo();
    const text = JSON.stringify(records);
    await both(two, (e) => e.loadSceneJSON(text));
    for (const e of two) expect(e.serialize()).toBe(text);
    expect(differingBytes(pixels(two[0]), pixels(two[1]))).toBe(0);
  });

  const cases: [string, Bag][] = [...everyForm.map((r, i): [string, Bag] => [`stored form ${i} (${String(r.type)}, ${String(r.qpKind)})`, r]), ...moreRecords];
  test.each(cases)('%s: same own properties in the same order, record and pixels', async (_, record) => {
    const two = mountTwo();
    await both(two, (e) => e.loadSceneJSON({ version: '7.3.1', objects: [structuredClone(record)] } as never));
    const [a, b] = two.map((e) => e.canvas.getObjects());
    expect(b.length).toBe(a.length);
    expect(a.length).toBe(1);
    expect(b[0].constructor).toBe(a[0].constructor);
    // Drawn once first: the drawing fills the caches it keeps on the element.
    const [pa, pb] = two.map(pixels);
    expect(pa.some((v) => v !== 0)).toBe(true);
    expect(differingBytes(pa, pb)).toBe(0);
    expect(JSON.stringify(ownState(b[0]), null, 1)).toBe(JSON.stringify(ownState(a[0]), null, 1));
    expect(two[1].serialize()).toBe(two[0].serialize());
  });
});

const circle = { type: 'Circle', left: 11, top: 6, radius: 8, startAngle: 0, endAngle: 360, fill: '#22c55e', stroke: null };
/** Members of every kind a group holds, one of them a group itself. */
const members: Bag[] = [
  { type: 'Rect', left: -20, top: -10, width: 20, height: 20, rx: 4, ry: 4, fill: '#ef4444' },
  circle,
  { type: 'Ellipse', left: 30, top: 0, rx: 12, ry: 6, fill: 'transparent', stroke: '#2563eb', strokeWidth: 2 },
  { type: 'Path', left: 0, top: 30, path: [['M', 0, 0], ['C', 10, 20, 30, -10, 40, 10], ['L', 20, 25]], fill: '', stroke: '#0f172a', strokeWidth: 3, strokeLineJoin: 'round' },
  { type: 'IText', left: 10, top: 50, text: 'ab\ncd', fontSize: 14, fill: '#111827', styles: [{ start: 0, end: 1, style: { fill: '#dc2626', fontWeight: 'bold' } }] },
  { type: 'Polyline', left: -30, top: 40, points: [{ x: 0, y: 0 }, { x: 10, y: 8 }, { x: 20, y: 0 }], fill: '', stroke: '#9333ea', strokeWidth: 2 },
  { type: 'Line', x1: 0, y1: 0, x2: 20, y2: 10, left: 40, top: 40, stroke: '#000000', strokeWidth: 2 },
  { type: 'Group', left: 60, top: 20, objects: [{ ...rect, left: 0, top: 0 }, { type: 'IText', left: 0, top: 30, text: 'in', fontSize: 12, fill: '#000000' }] },
];
const shadowed = { ...rect, shadow: { color: '#000000', blur: 4, offsetX: 2, offsetY: 2 } };
/**
 * Records the short way declines, whole or in part, so that the reader makes them or the full
 * record check cleans them first: a key that reaches into the element's machinery, a pattern
 * fill, a shadow, a group with a member of an unknown kind or one the reader alone makes.
 */
const declined: [string, Bag][] = [
  ['a clip path', { ...rect, clipPath: { type: 'Rect', width: 10, height: 10 } }],
  ['a pattern fill', { ...rect, fill: structuredClone(everyForm.find((r) => (r.fill as Bag | null)?.type === 'pattern')!.fill) }],
  ['a shadow', shadowed],
  ['an unknown key holding a value with a type', { ...rect, extra: { type: 'Rect' } }],
  ['a group with a gradient-filled member', { type: 'Group', left: 0, top: 0, objects: [members[0], { ...rect, fill: { type: 'linear', coords: { x1: 0, y1: 0, x2: 40, y2: 0 }, colorStops: [{ offset: 0, color: '#ff0000' }, { offset: 1, color: '#0000ff' }] } }] }],
  ['a group with a member of an unknown kind', { type: 'Group', left: 0, top: 0, objects: [members[0], { type: 'Star' }] }],
];

/**
 * Several of each record, so that every shape of record is met again and written by the
 * writer built for it: the bench's kinds, every stored form, the extra records, groups of
 * members of every kind and the records the short way declines.
 */
function repeatedScene(copies: number) {
  const kinds: Bag[] = [
    ...everyForm,
    ...moreRecords.map(([, r]) => r),
    { type: 'Group', left: 0, top: 0, subTargetCheck: false, interactive: false, objects: [{ ...rect, left: 0, top: 0, width: 20, height: 20 }, circle] },
    { type: 'Group', left: 0, top: 0, objects: members },
    ...declined.map(([, r]) => r),
  ];
  const objects: Bag[] = [];
  for (let c = 0; c < copies; c++) {
    for (const [i, r] of kinds.entries()) {
      const at = c * kinds.length + i;
      objects.push({ ...structuredClone(r), left: 40 + (at % 12) * 80 + c, top: 40 + Math.floor(at / 12) * 80 });
    }
  }
  return { version: '7.3.1', objects };
}

describe('a scene of many records of each shape, made the short way, against the library\'s reader', () => {
  test('every element: same own properties in the same order, deep; the same scene text and pixels', async () => {
    const two = mountTwo();
    const text = JSON.stringify(repeatedScene(4));
    await both(two, (e) => e.loadSceneJSON(text));
    const [a, b] = two.map((e) => e.canvas.getObjects());
    expect(b.length).toBe(a.length);
    // Only the group with a member of an unknown kind is left out.
    expect(a.length).toBe(4 * (everyForm.length + moreRecords.length + 2 + declined.length - 1));
    const [pa, pb] = two.map(pixels);
    expect(differingBytes(pa, pb)).toBe(0);
    for (let i = 0; i < a.length; i++) {
      expect(b[i].constructor, `element ${i}`).toBe(a[i].constructor);
      expect(JSON.stringify(ownState(b[i]), null, 1), `element ${i}`).toBe(JSON.stringify(ownState(a[i]), null, 1));
    }
    expect(two[1].serialize()).toBe(two[0].serialize());
  });
});

/** The extra records, each in a cell of its own. */
const spreadScene = () => ({
  version: '7.3.1',
  objects: moreRecords.map(([, r], i) => ({ ...structuredClone(r), left: 80 + (i % 5) * 180, top: 80 + Math.floor(i / 5) * 180 })),
});

/** The top-level elements' order numbers of the selection. */
const selected = (e: CanvasEngine) => e.canvas.getActiveObjects().map((o) => e.canvas.getObjects().indexOf(o));

/** The centre of an element in drawing-area pixels. */
function centreOf(e: CanvasEngine, i: number): [number, number] {
  const c = e.canvas.getObjects()[i].getCenterPoint();
  const v = e.canvas.viewportTransform;
  return [c.x * v[0] + v[4], c.y * v[3] + v[5]];
}

/** Finds the element whose record is `index` in `moreRecords`, by its place in the scene. */
const at = (name: string) => moreRecords.findIndex(([n]) => n.startsWith(name));

const interactions: [string, Step[]][] = [
  ['picking each element by a click at its centre', moreRecords.map((_, i) => (e: CanvasEngine) => {
    e.canvas.discardActiveObject();
    const [x, y] = centreOf(e, i);
    click(e, x, y);
  })],
  ['dragging one, adding another by shift-click, moving both by keys, restyling them, undo and redo', [
    (e) => { const [x, y] = centreOf(e, at('a triangle')); drag(e, [x, y], [x + 30, y + 25]); },
    (e) => { const [x, y] = centreOf(e, at('a polygon')); click(e, x, y, { shiftKey: true }); },
    () => { key('ArrowRight'); key('ArrowDown'); },
    (e) => e.setStyle({ stroke: '#22c55e', strokeWidth: 5 }),
    (e) => e.undo(),
    (e) => e.undo(),
    (e) => e.redo(),
  ]],
  ['typing into a loaded text, deleting another, undoing both', [
    (e) => {
      const t = e.canvas.getObjects()[at('a text of two lines')] as IText;
      e.canvas.setActiveObject(t);
      t.enterEditing();
      t.insertChars('zz', undefined, 1);
      t.exitEditing();
      e.commit();
    },
    (e) => { e.canvas.discardActiveObject(); const [x, y] = centreOf(e, at('a circle')); click(e, x, y); e.deleteSelection(); },
    (e) => e.undo(),
    (e) => e.undo(),
  ]],
  ['a box drawn over several elements selects the same ones, which then scale by a handle', [
    (e) => { e.canvas.discardActiveObject(); drag(e, [5, 5], [440, 300]); },
    (e) => {
      const sel = e.canvas.getActiveObject()!;
      const br = sel.oCoords.br;
      drag(e, [br.x, br.y], [br.x + 40, br.y + 30]);
    },
    (e) => e.undo(),
  ]],
];

describe('loaded elements made the short way are picked, edited and undone as the reader\'s are', () => {
  test.each(interactions)('%s', async (_, steps) => {
    const two = mountTwo();
    await both(two, async (e) => {
      await e.loadSceneJSON(spreadScene() as never);
      e.setTool('select');
    });
    for (const [i, step] of steps.entries()) {
      await both(two, step);
      expect(selected(two[1]), `selection after step ${i}`).toEqual(selected(two[0]));
      expect(two[1].serialize(), `scene after step ${i}`).toBe(two[0].serialize());
      expect(differingBytes(pixels(two[0]), pixels(two[1])), `pixels after step ${i}`).toBe(0);
    }
    expect(two[1].history.map(String)).toEqual(two[0].history.map(String));
  });

  test('the clicks of the picking case land on elements', async () => {
    const [e] = mountTwo();
    await e.loadSceneJSON(spreadScene() as never);
    e.setTool('select');
    const picked = moreRecords.map((_, i) => {
      e.canvas.discardActiveObject();
      const [x, y] = centreOf(e, i);
      click(e, x, y);
      return selected(e)[0];
    });
    // Elements are picked by painted pixels: three paint nothing at their centre (the unfilled
    // ellipse and path, the gap between the two lines of a text).
    expect(picked.filter((p, i) => p === i).length).toBe(moreRecords.length - 3);
  });
});

const pathRecord = { type: 'Path', originX: 'left', originY: 'top', left: 20, top: 20, stroke: '#1e1e1e', strokeWidth: 2, fill: 'transparent' };
const longPath = [['M', 0, 0], ...Array.from({ length: 20000 }, (_, i) => ['C', i * 3 + 1, (i * 7) % 53, i * 3 + 2, i % 41, i * 3 + 3, (i * 5) % 61])];
/** Path records no tool writes, as a damaged or hand-made file may hold them. */
const oddPaths: [string, Bag][] = [
  ['a command the layer does not know, between good ones', { ...pathRecord, path: [['M', 0, 0], ['X', 5, 5], ['L', 40, 30]] }],
  ['a command with its numbers missing', { ...pathRecord, path: [['M', 0, 0], ['L'], ['L', 40, 30]] }],
  ['numbers given as text and as null', { ...pathRecord, path: [['M', '0', 0], ['L', null, 30], ['L', 40, 30]] }],
  ['a command that is not a list', { ...pathRecord, path: [['M', 0, 0], 'L 40 30', null, 7, { 0: 'L' }] }],
  ['commands that are no list at all', { ...pathRecord, path: { M: [0, 0] } }],
  ['a letter that names a property of every object', { ...pathRecord, path: [['M', 0, 0], ['constructor', 1, 2], ['toString'], ['L', 40, 30]] }],
  ['numbers far out of range', { ...pathRecord, path: [['M', -1e308, 0], ['L', 1e308, 1e-320], ['C', 1, 2, 3, 4, 5, 6]] }],
  ['twenty thousand curves', { ...pathRecord, path: longPath }],
  ['no commands', { ...pathRecord, path: [] }],
  ['commands missing', { ...pathRecord }],
];

describe('odd path records load as they loaded before', () => {
  test.each(oddPaths)('%s', async (_, record) => {
    const two = mountTwo();
    const outcome = async (e: CanvasEngine) => {
      try {
        await e.loadSceneJSON(JSON.stringify({ version: '7.3.1', objects: [rect, record] }));
        return 'loaded';
      } catch (err) {
        return String(err);
      }
    };
    const results: string[] = [];
    await both(two, async (e) => results.push(await outcome(e)));
    expect(results[1]).toBe(results[0]);
    expect(two[1].serialize()).toBe(two[0].serialize());
    expect(differingBytes(pixels(two[0]), pixels(two[1]))).toBe(0);
  });
});

describe('a load that fails', () => {
  const bad: [string, unknown][] = [
    ['an unknown element type after good ones', { objects: [rect, rect, { type: 'Star' }] }],
    ['objects that are not a list', { objects: { 0: rect } }],
    ['text that is not JSON', '{"objects": [' + JSON.stringify(rect)],
  ];
  test.each(bad)('%s: rejects with the reason and leaves the scene as it was', async (_, data) => {
    const [e] = mountTwo();
    await e.loadSceneJSON(JSON.stringify(records));
    const before = e.serialize();
    const p0 = pixels(e);
    await expect(e.loadSceneJSON(data as never)).rejects.toThrow();
    expect(e.serialize()).toBe(before);
    expect(differingBytes(pixels(e), p0)).toBe(0);
  });
});
