// Element defaults held once per class instead of once per element. The canvas library copies
// some seventy default values, and a fresh set of selection handles, onto every object it makes,
// and then writes every property of a stored record again, so each element of a large scene
// carried its own full property store. Here the defaults live on the class prototypes and the
// handles are one set per class. Reading a property gives what it gave before; writing one makes
// it the element's own, as before. Every key of a record is still written (own properties in the
// same order keep elements of a kind alike, which keeps reading them for a record fast).
import {
  ActiveSelection, BaseFabricObject, Circle, Ellipse, FabricImage, FabricObject, FabricText, Group, IText, InteractiveFabricObject, Line, Observable, Path,
  Polygon, Polyline, Rect, Textbox, Triangle,
} from 'fabric';
import { addMember, replaceMember } from './patch';

type Bag = Record<string, unknown>;
interface Klass {
  prototype: object;
  ownDefaults?: Bag;
  getDefaults?: () => Bag;
  createControls?: () => { controls?: unknown };
}

/** The element classes the program makes, and every class they are built on, base first. */
function classChains(leaves: Klass[]): Klass[] {
  const all = new Set<Klass>();
  for (const leaf of leaves) {
    const up: Klass[] = [];
    for (let c: Klass | null = leaf; c && c !== (Function.prototype as unknown); c = Object.getPrototypeOf(c) as Klass | null) up.unshift(c);
    for (const c of up) all.add(c);
  }
  return [...all];
}

const own = (o: object, key: string) => Object.prototype.hasOwnProperty.call(o, key);

/** Whether `key` is an accessor on `proto` or one it inherits from (a data value there would hide it). */
function isAccessor(proto: object | null, key: string): boolean {
  for (let p = proto; p; p = Object.getPrototypeOf(p) as object | null) {
    const d = Object.getOwnPropertyDescriptor(p, key);
    if (d) return d.get !== undefined || d.set !== undefined;
  }
  return false;
}

const classes = classChains([Rect, Ellipse, Circle, Triangle, Path, Polyline, Polygon, Line, FabricText, IText, Textbox, Group, ActiveSelection, FabricImage] as unknown as Klass[]);

/** The classes' names, as a reader knows them: the library's own do not survive its minified build. */
const classNames = new Map<Klass, string>();
// The classes an element is built on that the library does not export, from BaseFabricObject up.
const unexported = ['ObjectGeometry', 'ObjectOrigin', 'CommonMethods'];
function nameClasses() {
  const named = { Rect, Ellipse, Circle, Triangle, Path, Polyline, Polygon, Line, FabricText, IText, Textbox, Group, ActiveSelection, FabricImage, FabricObject, InteractiveFabricObject, BaseFabricObject, Observable };
  for (const [name, c] of Object.entries(named)) classNames.set(c as unknown as Klass, name);
  let c = Object.getPrototypeOf(BaseFabricObject) as Klass;
  for (const name of unexported) {
    if ((c as unknown) === Observable) break;
    classNames.set(c, name);
    c = Object.getPrototypeOf(c) as Klass;
  }
}
const nameOf = (c: Klass) => classNames.get(c) ?? 'an unnamed class';

export function shareDefaults() {
  nameClasses();
  // Each class's full defaults, read before anything moves: `getDefaults` keeps answering them.
  const fullDefaults = new Map<Klass, Bag>();
  for (const c of classes) if (own(c, 'getDefaults')) fullDefaults.set(c, { ...c.getDefaults!() });

  for (const c of classes) {
    if (!own(c, 'ownDefaults') || !c.ownDefaults) continue;
    // The constructors copy `ownDefaults` onto each instance: only what could not move stays there.
    replaceMember(nameOf(c), c as Required<Klass>, 'ownDefaults', (defaults) => {
      const left: Bag = {};
      for (const [key, value] of Object.entries(defaults)) {
        if (isAccessor(c.prototype, key)) {
          left[key] = value;
          continue;
        }
        Object.defineProperty(c.prototype, key, { value, writable: true, configurable: true, enumerable: false });
      }
      return left;
    }, { kind: 'object', own: true });
  }
  for (const [c, defaults] of fullDefaults) {
    replaceMember(nameOf(c), c as Required<Klass>, 'getDefaults', () => () => ({ ...defaults }), { own: true });
  }

  // Selection handles hold no state of their element: one set per class serves every element.
  for (const c of classes) {
    if (!own(c, 'createControls')) continue;
    const { controls } = c.createControls!();
    if (controls === undefined) continue;
    addMember(`${nameOf(c)}.prototype`, c.prototype, 'controls', { value: controls, writable: true });
    replaceMember(nameOf(c), c as Required<Klass>, 'createControls', () => () => ({}), { own: true });
  }

  replaceMember(`${nameOf(base)}.prototype`, base.prototype as OptionsSetter, 'setOptions', () => setOptions);
  replaceMember('IText.prototype', IText.prototype as unknown as Listening, 'initBehavior', (initBehavior) => function (this: Listening) {
    initBehavior.call(this);
    const table = this.__eventListeners;
    if (table) for (const name in table) table[name] = table[name].slice();
  });
  replaceMember(`${nameOf(geometry)}.prototype`, geometry.prototype as Cached, 'calcOwnMatrix', (calcOwnMatrix) => function (this: Cached) {
    const before = this.ownMatrixCache;
    const matrix = calcOwnMatrix.call(this);
    const after = this.ownMatrixCache;
    if (after && after !== before) after.key = after.key.slice();
    return matrix;
  });
}

type OptionsSetter = { setOptions(options?: Bag): void };
const base = classes.find((c) => own(c.prototype, 'setOptions'))!;
// A loaded record brings its own copy of every text in it: the few short texts that recur
// across a scene (colours, origins, kinds, the version) are kept once.
const shortTexts = new Map<string, string>();
const SHORT = 64;
const uniqueKeys = new Set(['qpId', 'text', 'src']);
export function once(key: string, value: unknown): unknown {
  if (typeof value !== 'string' || value.length > SHORT || uniqueKeys.has(key)) return value;
  const kept = shortTexts.get(value);
  if (kept !== undefined) return kept;
  if (shortTexts.size < 4096) shortTexts.set(value, value);
  return value;
}

function setOptions(this: Bag & { set(key: string, value: unknown): unknown }, options: Bag = {}) {
  for (const key in options) {
    this.set(key, once(key, options[key]));
  }
  dropEmptyListeners(this);
}

// Every object starts with its own empty table of event listeners, and most elements never get
// one: the library reads a missing table as empty and makes one when a listener comes.
export function dropEmptyListeners(o: Bag) {
  const table = o.__eventListeners as Bag | undefined;
  if (!table) return;
  for (const name in table) if (name) return;
  o.__eventListeners = undefined;
}

// A text listens to nine pointer events, each list made by pushing one handler onto an empty
// array, which leaves room for sixteen: a scene's texts carry that spare room in every list.
type Listening = { __eventListeners?: Record<string, unknown[]>; initBehavior(): void };

// The transform cache keeps the key it was made for. The library builds that key by pushing
// fourteen numbers onto an empty array, which leaves room for some forty: kept per element, the
// spare room costs more than the rest of the cache. The kept key is an exact copy.
type Cache = { key: number[]; value: number[] } | undefined;
type Cached = { ownMatrixCache?: Cache; calcOwnMatrix(): number[] };
const geometry = classes.find((c) => own(c.prototype, 'calcOwnMatrix'))!;
