// Undo snapshots as lists of per-element record texts. An element's text is written again
// only after the element changed; unchanged texts, and unchanged runs of them, are shared
// between snapshots, so a commit and a snapshot cost what the edit touched.
import { ActiveSelection, Canvas, config, FabricObject, Group, util, type TMat2D } from 'fabric';
import { linkedText } from '../../shared/linkedText';
import { placementUnder } from '../selection/memberPlacement';
import { replaceMember } from '../library/patch';
import { valueSpans, withSpanValues, type Span } from '../model/recordText';
import { savedProperties, SCENE_VERSION } from '../core/tables';

/** One element's record text as a snapshot holds it; shared by identity between snapshots. */
export class ElementText {
  /** Where its placement values stand, once looked for (null: it holds not all of them as plain values). */
  spans?: Span[] | null;
  constructor(readonly text: string) {}
}

/**
 * The multiple selection a member's text belongs to. With `matrix`, the text is what the canvas
 * writes for the member under that transform of the selection. Without, the member joined the
 * selection or was moved within it since the text was written, which changes its placement
 * values alone: the text holds but for those (see `memberText`). With neither, the element has
 * left the selection so: its text holds if it holds the element's own placement values.
 */
interface Placement {
  selection: ActiveSelection | null;
  matrix: TMat2D | null;
}

const leftSelection: Placement = { selection: null, matrix: null };

/**
 * What is known of one element: its last written text, whether it changed since, and, for a
 * member of the multiple selection, the placement its text was written in.
 */
interface Known {
  cell: ElementText;
  stale: boolean;
  placement: Placement | null;
}

// Kept beside the elements rather than on them: reading a property of each of 10,000 canvas
// elements costs more than the whole commit may take.
const known = new WeakMap<FabricObject, Known>();

/**
 * Every change of an element's state passes `_set` (fabric pairs its own direct writes, such as
 * a text's characters while typing, with a `set('dirty')`): it marks the element, and the groups
 * that hold it, as changed. Joining or leaving a group marks that group too.
 */
function markChanged(o: FabricObject | undefined) {
  for (let p = o; p; p = p.parent) {
    const k = known.get(p);
    if (k && !k.stale) {
      k.stale = true;
      changes++;
    }
  }
}

let changes = 0;

/** Grows whenever an element written before changes: equal counts mean no such change between. */
export function changeCount(): number {
  return changes;
}

declare module 'fabric' {
  interface Canvas {
    /** The member of its multiple selection it is writing now, which ends as it was: no change. */
    writingMember?: FabricObject | null;
    /** Its scene as loaded, while that scene's snapshot is still being written (see `loadedSnapshot`). */
    loadedScene?: Loaded | null;
  }
}

/** The canvas an element is on, if any. */
const canvasOf = (o: FabricObject) => o.canvas as Canvas | undefined;

/**
 * A member leaving the multiple selection for the very scene placement its text holds: it ends
 * as it was, so that is no change.
 */
let leaving: FabricObject | null = null;
/** An element joining a multiple selection. */
let joining: { o: FabricObject; selection: ActiveSelection } | null = null;

/** The values that joining, leaving or moving within a multiple selection write, `left` and `top` first. */
export const placementKeys = ['left', 'top', 'angle', 'scaleX', 'scaleY', 'skewX', 'skewY', 'flipX', 'flipY'];
const isPlacementKey = new Set(placementKeys);
const placementSpans = valueSpans(placementKeys);

/** Placement values as a record holds them: numbers rounded as the canvas writes them. */
const rounded = (v: number | boolean) => (typeof v === 'number' ? util.toFixed(v, config.NUM_FRACTION_DIGITS) : v);

/** The placement values of `o` as its record holds them. */
export function placementValues(o: FabricObject): (number | boolean)[] {
  const bag = o as unknown as Record<string, number | boolean>;
  return placementKeys.map((key) => rounded(bag[key]));
}

/**
 * Whether `text` holds `values` at `spans`, from the `from`th on. A number is read back rather
 * than written: JSON writes each number as the shortest text that reads back as it, so the two
 * agree, and reading costs a fraction of writing for ten thousand members.
 */
function holds(text: string, spans: readonly Span[], values: readonly (number | boolean)[], from = 0): boolean {
  for (let i = from; i < spans.length; i++) {
    const held = text.slice(spans[i].start, spans[i].end);
    const v = values[i];
    if (typeof v === 'number' ? Number(held) !== v : held !== (v ? 'true' : 'false')) return false;
  }
  return true;
}

/** Where the placement values stand in the text, looked for once a text. */
export function placementSpansOf(cell: ElementText): Span[] | null {
  if (cell.spans === undefined) cell.spans = placementSpans(cell.text);
  return cell.spans;
}

/** Whether the text holds the element's own placement values. */
function holdsPlacement(cell: ElementText, o: FabricObject): boolean {
  const spans = placementSpansOf(cell);
  return spans !== null && holds(cell.text, spans, placementValues(o));
}

/** The selection in which a write to `o` of `key` changes the member's placement alone, if it is one. */
function placedWithin(o: FabricObject, key: string): ActiveSelection | null {
  if (joining?.o === o) return isPlacementKey.has(key) || key === 'group' || key === 'canvas' ? joining.selection : null;
  return isPlacementKey.has(key) && !o.parent && o.group instanceof ActiveSelection ? o.group : null;
}

/**
 * Set while a group hands its canvas to its members: each member then marks the group dirty,
 * which changes nothing the group writes (a group made from its text would lose its text on
 * being put on the canvas).
 */
let handingCanvas = 0;
type Setter = (key: string, value: unknown) => unknown;
const groupSetter = Group.prototype as unknown as { _set: Setter };
const groupSet = groupSetter._set;
const handOverCanvas = function (this: Group, key: string, value: unknown) {
  if (key !== 'canvas') return groupSet.call(this, key, value);
  handingCanvas++;
  try {
    return groupSet.call(this, key, value);
  } finally {
    handingCanvas--;
  }
};

/** A property write: the element's kept text is no longer what it writes (or its placement moved). */
export function noteRecordedWrite(el: FabricObject, key: string, value: unknown) {
  if (handingCanvas > 0 && (key === 'dirty' || key === 'canvas')) return;
  keepLoadedText(el);
  if (el === leaving || el === canvasOf(el)?.writingMember) return;
  const within = placedWithin(el, key);
  if (within) {
    // A member given the placement value it has (the selection laid out again as it was) stays as placed.
    if (joining === null && (el as unknown as Record<string, unknown>)[key] === value) return;
    const k = known.get(el);
    if (k && !k.stale) {
      if (k.placement?.selection !== within || k.placement.matrix) k.placement = { selection: within, matrix: null };
      changes++;
    }
    return;
  }
  // Being put on a canvas, or taken off one, changes nothing an element writes.
  if (key === 'canvas') return;
  markChanged(el);
  if ((key === 'parent' || key === 'group') && value) markChanged(value as FabricObject);
}

const ownProps: string[] = [...savedProperties];

/** The canvas's own writer of one element (it gives a member of the selection its scene placement). */
type ElementWriter = { _toObject(o: FabricObject, method: 'toObject', props: string[]): object };

function write(canvas: Canvas, o: FabricObject): string {
  return JSON.stringify((canvas as unknown as ElementWriter)._toObject(o, 'toObject', ownProps));
}

/** The text written for `o` when nothing changed since, else undefined. */
export function unchangedText(o: FabricObject): ElementText | undefined {
  const k = known.get(o);
  if (!k || k.stale) return undefined;
  const p = k.placement;
  if (p === null || p.matrix !== null) return k.cell;
  if (p.selection !== null) return undefined;
  // Checked when first asked for: an element let go of is often grouped or deleted next.
  if (holdsPlacement(k.cell, o)) {
    k.placement = null;
    return k.cell;
  }
  markChanged(o);
  return undefined;
}

let lastPlacement: (Placement & { matrix: TMat2D }) | null = null;

const sameMatrix = (a: TMat2D, b: TMat2D) => a.every((v, i) => v === b[i]);

/** The placement the canvas writes `o` in: the selection's transform when `o` is a member of the canvas's multiple selection. */
function placementOf(canvas: Canvas, o: FabricObject): Placement | null {
  const selection = o.group;
  if (!(selection instanceof ActiveSelection) || canvas.getActiveObject() !== selection) return null;
  const matrix = selection.calcOwnMatrix();
  // Members of one selection share one record of it.
  const last = lastPlacement;
  if (last && last.selection === selection && sameMatrix(last.matrix, matrix)) return last;
  const next = { selection, matrix: [...matrix] as TMat2D };
  lastPlacement = next;
  return next;
}

// The canvas writes a member of its multiple selection by giving it the selection's transform and
// then its own values back.
const canvasProto = Canvas.prototype as unknown as ElementWriter;
const plainWriteElement = canvasProto._toObject;
const writeElement = function (this: Canvas, o: FabricObject, method: 'toObject', props: string[]) {
  if (!(o.group instanceof ActiveSelection)) return plainWriteElement.call(this, o, method, props);
  const was = this.writingMember;
  this.writingMember = o;
  try {
    return plainWriteElement.call(this, o, method, props);
  } finally {
    this.writingMember = was;
  }
};

/** Writes `o` now; the earlier cell is kept when the text came out the same. */
export function writeText(canvas: Canvas, o: FabricObject): ElementText {
  const text = write(canvas, o);
  const k = known.get(o);
  const cell = k && k.cell.text === text ? k.cell : new ElementText(text);
  const placement = placementOf(canvas, o);
  if (k) {
    k.cell = cell;
    k.stale = false;
    k.placement = placement;
  } else known.set(o, { cell, stale: false, placement });
  return cell;
}

type Realizer = { _realizeGroupTransformOnObject(o: FabricObject): Partial<FabricObject> };

/** The member's placement values in the scene, as the canvas writes them. */
function scenePlacement(canvas: Canvas, o: FabricObject, selection: ActiveSelection): (number | boolean)[] {
  const worked = placementUnder(o, selection.calcOwnMatrix());
  if (worked) return worked.map(rounded);
  const was = canvas.writingMember;
  canvas.writingMember = o;
  try {
    const own = (canvas as unknown as Realizer)._realizeGroupTransformOnObject(o);
    const values = placementValues(o);
    o.set(own);
    return values;
  } finally {
    canvas.writingMember = was;
  }
}

/**
 * The text the canvas writes for the member now, made from `cell`, its text before its placement
 * alone changed: null unless the two differ in `left` and `top` at most.
 */
function placedText(canvas: Canvas, o: FabricObject, selection: ActiveSelection, cell: ElementText): ElementText | null {
  const spans = placementSpansOf(cell);
  if (!spans) return null;
  const values = scenePlacement(canvas, o, selection);
  if (!holds(cell.text, spans, values, 2)) return null;
  if (holds(cell.text, spans, values)) return cell;
  const placed = withSpanValues(cell.text, spans, [0, 1], values.slice(0, 2));
  const next = new ElementText(placed.text);
  next.spans = placed.spans;
  return next;
}

/**
 * The text of a member of the canvas's multiple selection. Unchanged since its text was written
 * in this selection, it keeps that text while the selection stays put. Where only its placement
 * changed (it joined the selection, or the selection moved), it is written again only when more
 * than its place in the scene changed: a move without a turn, scale or skew needs just its `left`
 * and `top` written anew.
 */
function memberText(canvas: Canvas, o: FabricObject, selection: ActiveSelection): ElementText {
  const k = known.get(o);
  const p = k?.placement;
  if (!k || k.stale || !p || p.selection !== selection) return writeText(canvas, o);
  if (p.matrix && sameMatrix(p.matrix, selection.calcOwnMatrix())) return k.cell;
  const cell = placedText(canvas, o, selection, k.cell);
  if (cell === null) return writeText(canvas, o);
  k.cell = cell;
  k.placement = placementOf(canvas, o);
  return k.cell;
}

/**
 * Brings the kept text of `o`, a member of the canvas's multiple selection, up to the selection
 * as it stands, as the next snapshot would; an element never written is left to the snapshot.
 */
export function settleMemberText(canvas: Canvas, o: FabricObject, selection: ActiveSelection) {
  if (o.group !== selection || !known.has(o) || canvas.getActiveObject() !== selection) return;
  memberText(canvas, o, selection);
}

/** The element's record text as it stands now. */
export function elementText(canvas: Canvas, o: FabricObject): ElementText {
  return unchangedText(o) ?? writeText(canvas, o);
}

/**
 * The text last written for `o` when nothing but its placement may have changed since (it joined,
 * left or moved with a multiple selection): every other value in it is the element's own now.
 */
export function ownValuesText(o: FabricObject): ElementText | undefined {
  const k = known.get(o);
  return k && !k.stale ? k.cell : undefined;
}

/**
 * Takes `text` as the text of `o`, a new element in no selection, but for its placement values:
 * they are checked (and `left` and `top` written anew) as a member's are when it leaves or joins a
 * multiple selection, and any other change of `o` drops the text. `spans`: where its placement
 * values stand, when known.
 */
export function assumeText(o: FabricObject, text: string, spans?: Span[] | null) {
  const cell = new ElementText(text);
  if (spans !== undefined) cell.spans = spans;
  known.set(o, { cell, stale: false, placement: leftSelection });
}

/** What the history knows of an element unchanged since, to be carried over a change it can write itself. */
export interface KeptText {
  readonly cell: ElementText;
  readonly placement: Placement | null;
}

/** The text of `o` and the placement it was written in, when `o` has not changed since but perhaps in placement. */
export function keptText(o: FabricObject): KeptText | undefined {
  const k = known.get(o);
  return k && !k.stale ? { cell: k.cell, placement: k.placement } : undefined;
}

/**
 * Takes `text` as the text of `o`, which `o` writes now but for its placement, which stands as
 * it did for `kept` (its known state before the change), or, with `movedIn`, was changed since
 * within that multiple selection (see `memberText`).
 */
export function carriedText(o: FabricObject, kept: KeptText, text: string, movedIn?: ActiveSelection): ElementText {
  const cell = new ElementText(text);
  known.set(o, { cell, stale: false, placement: movedIn ? { selection: movedIn, matrix: null } : kept.placement });
  return cell;
}

/** The multiple selection within which a write of `key` to `o` moves it, if it does. */
export function movedWithin(o: FabricObject, key: string): ActiveSelection | null {
  return joining === null ? placedWithin(o, key) : null;
}

/** Makes `cell` the known text of `o`, which writes exactly that text now. */
export function knownText(o: FabricObject, cell: ElementText) {
  known.set(o, { cell, stale: false, placement: null });
}

/** Makes `cell` the known text of `o` when `o` writes exactly that text now. */
export function adoptText(canvas: Canvas, o: FabricObject, cell: ElementText) {
  const text = write(canvas, o);
  known.set(o, { cell: text === cell.text ? cell : new ElementText(text), stale: false, placement: null });
}

const RUN = 256;

type Runs = readonly (readonly ElementText[])[];

/** The scene at one point of the history: its element texts, bottom first, in shared runs. */
export class Snapshot {
  private written: Runs | null;
  private finish: (() => Runs) | null;

  /** `runs` null: they are written by `finish` when first asked for (see `loadedSnapshot`). */
  constructor(runs: Runs | null, readonly size: number, finish: (() => Runs) | null = null) {
    this.written = runs;
    this.finish = finish;
  }

  get runs(): Runs {
    if (this.written === null) {
      const finish = this.finish!;
      this.finish = null;
      this.written = finish();
    }
    return this.written;
  }

  /** Whether every text is written (a loaded scene's snapshot may still be filling in idle time). */
  get complete(): boolean {
    return this.written !== null;
  }

  cells(): ElementText[] {
    return this.runs.flat();
  }

  /** The scene data's JSON text, as the canvas writes it in one piece (linked: see `linkedText`). */
  text(): string {
    const parts = this.cells().map((c) => c.text);
    return `{"version":"${SCENE_VERSION}","objects":[${linkedText(parts, ',')}],"background":"transparent"}`;
  }

  toString(): string {
    return this.text();
  }
}

const sameCell = (a: ElementText, b: ElementText) => a === b || a.text === b.text;

function sameRun(a: readonly ElementText[], b: readonly ElementText[]) {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!sameCell(a[i], b[i])) return false;
  return true;
}

/** Whether two snapshots hold the same scene text. */
export function sameScene(a: Snapshot, b: Snapshot): boolean {
  if (a === b) return true;
  if (a.size !== b.size || a.runs.length !== b.runs.length) return false;
  return a.runs.every((run, i) => sameRun(run, b.runs[i]));
}

/**
 * Whether the scene data holds `o`: guides and the previews of a gesture in progress are left
 * out. An element written since its last change was checked then.
 */
export function isStored(o: FabricObject, leaveOut: ReadonlySet<FabricObject | null>): boolean {
  if (leaveOut.has(o)) return false;
  return unchangedText(o) !== undefined || (!o.excludeFromExport && !o._isGuide);
}

/** The elements that the scene data holds, bottom first. */
export function storedElements(canvas: Canvas, leaveOut: ReadonlySet<FabricObject | null>): FabricObject[] {
  return canvas.getObjects().filter((o) => isStored(o, leaveOut));
}

/**
 * A snapshot of the canvas now. The texts of members of a multiple selection follow the
 * selection's own transform as well as their own changes (see `memberText`); runs equal to those
 * of `previous` are taken from it, so consecutive snapshots share them.
 */
export function takeSnapshot(canvas: Canvas, elements: FabricObject[], previous?: Snapshot): Snapshot {
  const active = canvas.getActiveObject();
  const selected = active instanceof ActiveSelection ? new Set(active.getObjects()) : null;
  const runs: (readonly ElementText[])[] = [];
  for (let start = 0; start < elements.length; start += RUN) {
    const run: ElementText[] = [];
    const end = Math.min(elements.length, start + RUN);
    for (let i = start; i < end; i++) {
      const o = elements[i];
      run.push(selected !== null && selected.has(o) ? memberText(canvas, o, active as ActiveSelection) : elementText(canvas, o));
    }
    const before = previous?.runs[runs.length];
    runs.push(before && sameRun(before, run) ? before : run);
  }
  return new Snapshot(runs, elements.length);
}

function inRuns(cells: readonly ElementText[]): Runs {
  const runs: ElementText[][] = [];
  for (let start = 0; start < cells.length; start += RUN) runs.push(cells.slice(start, start + RUN));
  return runs;
}

/** A loaded scene whose snapshot is still being written: its elements as loaded, and the texts written so far. */
interface Loaded {
  canvas: Canvas;
  elements: FabricObject[];
  at: Map<FabricObject, number>;
  texts: (ElementText | undefined)[];
}

/** Set while the loaded scene's texts are being written, or while a load swaps scenes. */
let keeping = false;

/**
 * Runs `swap` without keeping loaded texts: a load takes the elements of the scene it replaces
 * off the canvas (and puts them back when it fails), which changes nothing their texts hold.
 */
export function withoutKeepingTexts<T>(swap: () => T): T {
  const was = keeping;
  keeping = true;
  try {
    return swap();
  } finally {
    keeping = was;
  }
}

/**
 * Before the first change of an element of a loaded scene whose snapshot is not yet complete,
 * its text as loaded is written: the snapshot stays the scene as it was loaded.
 */
function keepLoadedText(o: FabricObject) {
  if (keeping) return;
  let top = o;
  while (top.parent) top = top.parent;
  const l = canvasOf(top)?.loadedScene;
  if (!l) return;
  const i = l.at.get(top);
  if (i === undefined || l.texts[i] !== undefined) return;
  keeping = true;
  try {
    l.texts[i] = writeText(l.canvas, top);
  } finally {
    keeping = false;
  }
}

/**
 * Before members leave `group`: its text as loaded is kept first, while it still holds them (the
 * collection lets go of its list before the members' own writes come).
 */
export function beforeMembersLeave(group: FabricObject) {
  keepLoadedText(group);
}

// Joining a group or a multiple selection changes an element before its first property write
// (the library sets its flips directly).
type Membership = (o: FabricObject, removeParentTransform?: boolean) => void;
const groupProto = Group.prototype as unknown as { _enterGroup: Membership; _exitGroup: Membership };
const plainEnterGroup = groupProto._enterGroup;
const enterGroup = function (this: Group, o: FabricObject, removeParentTransform?: boolean) {
  keepLoadedText(o);
  if (!(this instanceof ActiveSelection) || o.parent) return plainEnterGroup.call(this, o, removeParentTransform);
  const was = joining;
  joining = { o, selection: this };
  try {
    return plainEnterGroup.call(this, o, removeParentTransform);
  } finally {
    joining = was;
  }
};

// A member leaves a multiple selection with the selection's transform applied to its own, the same
// arithmetic by which the canvas writes it while selected. Where only the member's placement
// changed since its text was written, leaving changes nothing else either: the text stays its own
// when it holds the placement the member leaves with (see `unchangedText`), which is sure when the
// text was written in this selection as it stands. The history then need not write it again
// (letting go of ten thousand members would otherwise rewrite them all).
const plainExitGroup = groupProto._exitGroup;
const exitGroup = function (this: Group, o: FabricObject, removeParentTransform?: boolean) {
  const k = known.get(o);
  const p = k?.placement;
  if (removeParentTransform || !k || k.stale || !p || p.selection !== this) return plainExitGroup.call(this, o, removeParentTransform);
  const exact = p.matrix !== null && sameMatrix(p.matrix, this.calcTransformMatrix());
  leaving = o;
  try {
    plainExitGroup.call(this, o, removeParentTransform);
  } finally {
    leaving = null;
  }
  k.placement = exact ? null : leftSelection;
  if (!exact) changes++;
};

/** The texts kept current through a group's members, its canvas and the canvas's writes of them. */
export function followMembersForTexts() {
  replaceMember('Group.prototype', groupSetter, '_set', () => handOverCanvas);
  replaceMember('Canvas.prototype', canvasProto, '_toObject', () => writeElement);
  replaceMember('Group.prototype', groupProto, '_enterGroup', () => enterGroup);
  replaceMember('Group.prototype', groupProto, '_exitGroup', () => exitGroup);
}

function finishLoaded(l: Loaded): Runs {
  const { canvas, elements, texts } = l;
  if (canvas.loadedScene === l) canvas.loadedScene = null;
  for (let i = 0; i < elements.length; i++) texts[i] ??= writeText(canvas, elements[i]);
  return inRuns(texts as ElementText[]);
}

/** Runs `work` in idle time, slice after slice, until it answers true. */
export type IdleSlices = (work: (hasTime: () => boolean) => boolean) => void;

/**
 * The snapshot of a scene just loaded (it takes over from any earlier load's, which only the
 * history it replaced held), before its texts are written: they are written in idle
 * slices after the first draw, and whatever is left when the snapshot is first read (a commit, an
 * undo) is written then. An element about to change first has its text as loaded written, so the
 * snapshot is exactly what writing every element at load would give.
 */
export function loadedSnapshot(canvas: Canvas, elements: FabricObject[], idle: IdleSlices, expected?: string): Snapshot {
  const l: Loaded = { canvas, elements, at: new Map(elements.map((o, i) => [o, i])), texts: new Array(elements.length) };
  canvas.loadedScene = l;
  const snap = new Snapshot(null, elements.length, () => {
    const runs = finishLoaded(l);
    if (expected !== undefined && expected !== new Snapshot(runs, elements.length).text()) {
      throw new Error('A loaded scene\'s undo snapshot differs from the scene as loaded: an element changed before its text was kept');
    }
    return runs;
  });
  let next = 0;
  idle((hasTime) => {
    if (snap.complete) return true;
    // A canvas given up (its elements' pictures let go) has no history left to complete.
    if ((canvas as { disposed?: boolean }).disposed) {
      if (canvas.loadedScene === l) canvas.loadedScene = null;
      return true;
    }
    while (next < elements.length && hasTime()) {
      l.texts[next] ??= writeText(canvas, elements[next]);
      next++;
    }
    if (next < elements.length) return false;
    void snap.runs;
    return true;
  });
  return snap;
}
