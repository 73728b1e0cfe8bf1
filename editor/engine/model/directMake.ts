// Elements made from cleaned records the short way. The library's own reader copies each
// record twice, walks it for values to bring to life and settles one promise per record, and
// its property writes pass the change hooks and search the class's cache-property list for
// every key. For a record of plain values none of that changes the result: the same
// constructors run, with the same values written in the same order.
import { Circle, classRegistry, Ellipse, FabricObject, FabricText, Group, IText, LayoutManager, Line, Path, Polygon, Polyline, Rect, Triangle, util, type FitContentLayout } from 'fabric';
import { OptionWriters, Write } from './optionWriters';
import { keepOutlineOfOldRecord } from '../library/pathBounds';
import { unwatched } from '../library/propertyWrites';
import { HeldValue } from './sceneRecords';
import { dropEmptyListeners, once } from '../library/sharedDefaults';
import { replaceMember } from '../library/patch';
import type { ElementRecord } from '../core/types';

type Bag = Record<string, unknown>;
type Made = FabricObject & Bag;
type Maker = new (...args: unknown[]) => FabricObject;

/** The classes made here, with the record keys each one's reader passes as the constructor's first argument. */
const direct = new Map<string, { klass: Maker; first?: string; line?: true }>([
  ['Rect', { klass: Rect as unknown as Maker }],
  ['Ellipse', { klass: Ellipse as unknown as Maker }],
  ['Circle', { klass: Circle as unknown as Maker }],
  ['Triangle', { klass: Triangle as unknown as Maker }],
  ['Path', { klass: Path as unknown as Maker, first: 'path' }],
  ['Polygon', { klass: Polygon as unknown as Maker, first: 'points' }],
  ['Polyline', { klass: Polyline as unknown as Maker, first: 'points' }],
  ['IText', { klass: IText as unknown as Maker, first: 'text' }],
  ['Text', { klass: FabricText as unknown as Maker, first: 'text' }],
  ['Line', { klass: Line as unknown as Maker, line: true }],
]);
/** The keys each kind's constructor writes apart from its options. */
const firstSkips = new Map<string, readonly string[]>([['path', ['path']], ['points', ['points']], ['text', ['text']]]);

// Keys whose write does more than store the value (a shadow is made, radii size the box, a
// text's path is measured): they keep the library's own write.
const writtenThroughSet = new Set(['shadow', 'rx', 'ry', 'radius', 'path', 'points', 'text', 'canvas', 'parent', 'group', 'x1', 'y1', 'x2', 'y2']);

const cacheKeys = new WeakMap<object, Set<string>>();
function cachePropertiesOf(klass: object): Set<string> {
  let keys = cacheKeys.get(klass);
  if (!keys) cacheKeys.set(klass, (keys = new Set((klass as { cacheProperties: string[] }).cacheProperties)));
  return keys;
}

/**
 * The element under way: the record keys its constructor writes apart from its options, and,
 * when the constructor is handed only what it reads itself (`from`), the record whose keys,
 * less those, are its options before the ones it was handed; null when no element is made here.
 */
let making: { skip: readonly string[]; from?: Bag } | null = null;
const lineEnds = ['x1', 'y1', 'x2', 'y2'];
// The constructors of a path and of a group, and the group's reader, take their options apart
// with a rest copy, slow for a record of some forty keys. They are handed what they read
// themselves, and their options are written from the record, less the keys the copy leaves out.
const pathSkips = ['path', 'left', 'top'];
const groupSkips = ['objects', 'layoutManager'];
const noSkips: string[] = [];

type OptionsSetter = { setOptions(this: Made, options?: Bag): void };
let base: object | null = Rect.prototype;
while (base && !Object.prototype.hasOwnProperty.call(base, 'setOptions')) base = Object.getPrototypeOf(base) as object | null;
const baseProto = base as OptionsSetter;

/** Options of an element made here are written from its record, the short way. */
export function writeMadeOptionsDirectly() {
  // Read when installed: the shared defaults change the options' write before (see sharedDefaults).
  replaceMember('BaseFabricObject.prototype', baseProto, 'setOptions', (setOptions) => function (this: Made, options?: Bag) {
    if (making === null || !options || this.initialized) return setOptions.call(this, options);
    const from = making.from;
    making.from = undefined;
    if (from) writeOptions(this, from, making.skip);
    writeOptions(this, options, from ? noSkips : making.skip);
    dropEmptyListeners(this);
  });
}

/**
 * Writes the keys of `options` but `skip` on an element under construction. It belongs to no
 * canvas, group or history yet, so the change hooks have nothing to learn, and the library's
 * write of a plain key stores it and marks the element dirty when a cached property changed.
 */
function writeOptions(el: Made, options: Bag, skip: readonly string[]) {
  if (writers.write(el, el.constructor, skip, options)) return;
  const cached = cachePropertiesOf(el.constructor);
  for (const key in options) {
    if (key === 'type' || skip.includes(key)) continue;
    const value = valueOf(key, options[key]);
    // A scale below the least one, or below zero (a flip), is the library's to write.
    if (writtenThroughSet.has(key) || ((key === 'scaleX' || key === 'scaleY') && !(typeof value === 'number' && value > 0 && value >= el.minScaleLimit))) {
      (el as FabricObject).set(key, value);
      continue;
    }
    const changed = el[key] !== value;
    el[key] = value;
    if (changed && cached.has(key)) el.dirty = true;
  }
}

/**
 * The value written: one of the program's own properties as it is (the reader's way gives it
 * back once the element is made), a short text as the one kept copy.
 */
function valueOf(key: string, value: unknown): unknown {
  return value instanceof HeldValue ? value.value : once(key, value);
}

/** `writeOptions` per shape of record: the same writes, key for key. */
const writers = new OptionWriters({
  value: valueOf,
  how(klass, skip, key) {
    if (key === 'type' || skip.includes(key)) return Write.Skip;
    if (writtenThroughSet.has(key)) return Write.Set;
    const cached = cachePropertiesOf(klass).has(key);
    if (key === 'scaleX' || key === 'scaleY') return cached ? Write.CachedScale : Write.Scale;
    return cached ? Write.Cached : Write.Plain;
  },
});

// The only values of a cleaned record of these types that the library's reader brings to life
// (a gradient, a pattern, a layout): any other value with a type is dropped by the record check.
const livingKeys = ['fill', 'stroke', 'layoutManager', 'shadow', 'clipPath'];
// A group's layout is given here, as the reader gives it.
const groupLivingKeys = ['fill', 'stroke', 'shadow', 'clipPath'];

function needsReader(r: ElementRecord, keys: string[]): boolean {
  for (const key of keys) {
    const v = r[key] as { type?: unknown } | null | undefined;
    if (v && typeof v === 'object' && typeof v.type === 'string' && classRegistry.has(v.type)) return true;
  }
  return false;
}

/** The layout a group is built under, as the library's reader builds it: none runs. */
class NoLayout extends LayoutManager {
  performLayout() {}
}

/** Whether the record, and every member of it, is one for this way. */
function directable(r: ElementRecord): boolean {
  if (r.type === 'Group') {
    if (classRegistry.getClass('Group') !== Group || needsReader(r, groupLivingKeys)) return false;
    return !Array.isArray(r.objects) || (r.objects as ElementRecord[]).every(directable);
  }
  const kind = direct.get(r.type);
  return !!kind && classRegistry.getClass(r.type) === kind.klass && !needsReader(r, livingKeys);
}

function make(r: ElementRecord): FabricObject {
  if (r.type === 'Group') return makeGroup(r);
  const kind = direct.get(r.type)!;
  const path = kind.klass === (Path as unknown as Maker);
  making = path ? { skip: pathSkips, from: r } : { skip: kind.line ? lineEnds : kind.first ? firstSkips.get(kind.first)! : noSkips };
  try {
    if (kind.first === 'text') r.styles = util.stylesFromArray((r.styles || {}) as never, r.text as string);
    const el = path
      ? new kind.klass(r.path, { left: r.left, top: r.top })
      : kind.line ? new kind.klass(lineEnds.map((k) => r[k]), r) : kind.first ? new kind.klass(r[kind.first], r) : new kind.klass(r);
    if (el instanceof Path) keepOutlineOfOldRecord(el, r as { width?: unknown; height?: unknown });
    return el;
  } finally {
    making = null;
  }
}

/** A group as the library's reader makes one: members first, its layout given once it is built. */
function makeGroup(r: ElementRecord): FabricObject {
  const { objects = [], layoutManager } = r as ElementRecord & { objects?: ElementRecord[]; layoutManager?: { type: string; strategy: string } };
  const members = objects.map(make);
  making = { skip: groupSkips, from: r };
  let group: Group;
  try {
    group = new Group(members, { layoutManager: new NoLayout() });
  } finally {
    making = null;
  }
  if (layoutManager) {
    const Layout = classRegistry.getClass<typeof LayoutManager>(layoutManager.type);
    const Strategy = classRegistry.getClass<new () => FitContentLayout>(layoutManager.strategy);
    group.set('layoutManager', new Layout(new Strategy()));
  } else {
    group.set('layoutManager', new LayoutManager());
  }
  group.layoutManager.subscribeTargets({ type: 'initialization', target: group, targets: group.getObjects() });
  group.setCoords();
  return group;
}

/**
 * The element of a cleaned record, made as the library's reader makes it, the program's own
 * properties given back already; null when its constructor fails; undefined when the record
 * is not one for this way (the reader's own way makes it then). The record is taken over.
 */
export function makeDirect(r: ElementRecord): FabricObject | null | undefined {
  if (!directable(r)) return undefined;
  try {
    return unwatched(() => make(r));
  } catch {
    return null;
  }
}
