// The one way this program changes a member of the canvas library (or of a context it draws on).
// Each change names the member it replaces, checks that it is there and of the kind expected, and
// is noted by name: a release of the library that renames or removes an internal fails here, on
// the first install, instead of drawing or recording wrongly without a word. The noted list is
// held against a kept one by a test.

const installed: string[] = [];
const noted = new Set<string>();
/** How many times each member of a target was changed, for telling a second change from a first. */
const changes = new WeakMap<object, Map<string, number>>();

function note(target: object, label: string) {
  let counts = changes.get(target);
  if (!counts) changes.set(target, (counts = new Map()));
  const nth = (counts.get(label) ?? 0) + 1;
  counts.set(label, nth);
  // A member changed twice on one target is noted twice; a change made on each canvas the
  // program builds, once.
  const key = `${label}#${nth}`;
  if (noted.has(key)) return;
  noted.add(key);
  installed.push(label);
}

/** Every change installed so far, as `Owner.member`, in the order of installation. */
export function libraryChanges(): readonly string[] {
  return installed;
}

interface Expected {
  /** What the member must be: a function unless told otherwise. */
  kind?: 'function' | 'object';
  /** Whether the target must hold the member itself rather than inherit it. */
  own?: boolean;
}

/**
 * Replaces `target[name]` with what `make` returns for the member in place (its own or the one it
 * inherits). Throws, naming `owner.name`, when the member is missing or not as `expected`.
 * `owner` is the name a reader knows the target by (`Path.prototype`, `canvas`): the library's
 * class names do not survive its minified build.
 */
export function replaceMember<T extends object, K extends keyof T & string>(
  owner: string,
  target: T,
  name: K,
  make: (plain: T[K]) => T[K],
  { kind = 'function', own = false }: Expected = {},
): void {
  const label = `${owner}.${name}`;
  const plain = target[name];
  if (plain === undefined || plain === null || (own && !Object.prototype.hasOwnProperty.call(target, name))) {
    throw new Error(`The canvas library has no ${label} to change`);
  }
  if (typeof plain !== kind) throw new Error(`The canvas library's ${label} is a ${typeof plain}, not a ${kind}`);
  const made = make(plain);
  target[name] = made;
  note(target, label);
}

/**
 * Gives `target` a member the library keeps as plain data on each object (or not at all): an
 * accessor, or a value shared through the prototype. Throws when the target defines `name`
 * itself, or inherits an accessor for it: the library then keeps it some other way, and what is
 * added would stand in its way.
 */
export function addMember(owner: string, target: object, name: string, descriptor: PropertyDescriptor): void {
  const label = `${owner}.${name}`;
  if (Object.prototype.hasOwnProperty.call(target, name) || inheritsAccessor(target, name)) {
    throw new Error(`The canvas library already defines ${label}`);
  }
  Object.defineProperty(target, name, { configurable: true, enumerable: false, ...descriptor });
  note(target, label);
}

function inheritsAccessor(target: object, name: string): boolean {
  for (let p = Object.getPrototypeOf(target) as object | null; p; p = Object.getPrototypeOf(p) as object | null) {
    const d = Object.getOwnPropertyDescriptor(p, name);
    if (d) return d.get !== undefined || d.set !== undefined;
  }
  return false;
}
