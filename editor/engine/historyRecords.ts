// Undo snapshots as lists of per-element record texts. An element's text is written again
// only after the element changed; unchanged texts, and unchanged runs of them, are shared
// between snapshots, so a commit and a snapshot cost what the edit touched.
import { ActiveSelection, FabricObject, type Canvas } from 'fabric';
import { savedProperties, SCENE_VERSION } from './tables';

/** One element's record text as a snapshot holds it; shared by identity between snapshots. */
export class ElementText {
  constructor(readonly text: string) {}
}

const RECORD = Symbol('record text');
const STALE = Symbol('changed since written');

interface Tracked {
  [RECORD]?: ElementText;
  [STALE]?: boolean;
  parent?: FabricObject;
}

/**
 * Every change of an element's state passes `_set` (fabric pairs its own direct writes, such as
 * a text's characters while typing, with a `set('dirty')`): it marks the element, and the groups
 * that hold it, as changed. Joining or leaving a group marks that group too.
 */
function markChanged(o: Tracked | undefined) {
  for (let p = o; p; p = p.parent as Tracked | undefined) if (p[RECORD]) p[STALE] = true;
}

const proto = FabricObject.prototype as unknown as { _set(key: string, value: unknown): unknown };
const plainSet = proto._set;
proto._set = function (this: Tracked, key: string, value: unknown) {
  markChanged(this);
  if ((key === 'parent' || key === 'group') && value) markChanged(value as Tracked);
  return plainSet.call(this, key, value);
};

const ownProps: string[] = [...savedProperties];

/** The canvas's own writer of one element (it gives a member of the selection its scene placement). */
type ElementWriter = { _toObject(o: FabricObject, method: 'toObject', props: string[]): object };

function write(canvas: Canvas, o: FabricObject): string {
  return JSON.stringify((canvas as unknown as ElementWriter)._toObject(o, 'toObject', ownProps));
}

/**
 * The element's record text as it stands now: the one written before when nothing changed
 * since, else written again (and the earlier one kept when the text came out the same).
 */
export function elementText(canvas: Canvas, o: FabricObject, fresh = false): ElementText {
  const t = o as unknown as Tracked;
  const known = t[RECORD];
  if (known && !t[STALE] && !fresh) return known;
  const text = write(canvas, o);
  const cell = known && known.text === text ? known : new ElementText(text);
  t[RECORD] = cell;
  t[STALE] = false;
  return cell;
}

/** Makes `cell` the known text of `o` when `o` writes exactly that text now. */
export function adoptText(canvas: Canvas, o: FabricObject, cell: ElementText) {
  const t = o as unknown as Tracked;
  const text = write(canvas, o);
  t[RECORD] = text === cell.text ? cell : new ElementText(text);
  t[STALE] = false;
}

const RUN = 256;

/** The scene at one point of the history: its element texts, bottom first, in shared runs. */
export class Snapshot {
  constructor(
    readonly runs: readonly (readonly ElementText[])[],
    readonly size: number,
  ) {}

  cells(): ElementText[] {
    return this.runs.flat();
  }

  /** The scene data's JSON text, as the canvas writes it in one piece. */
  text(): string {
    const parts = this.cells().map((c) => c.text);
    return `{"version":"${SCENE_VERSION}","objects":[${parts.join(',')}],"background":"transparent"}`;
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
 * The elements that the scene data holds, bottom first: guides and the previews of a gesture
 * in progress are left out.
 */
export function storedElements(canvas: Canvas, leaveOut: (FabricObject | null)[]): FabricObject[] {
  return canvas.getObjects().filter((o) => !o.excludeFromExport && !o._isGuide && !leaveOut.includes(o));
}

/**
 * A snapshot of the canvas now. Members of a multiple selection are written every time (their
 * scene placement follows the selection's own transform); runs equal to those of `previous` are
 * taken from it, so consecutive snapshots share them.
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
      run.push(elementText(canvas, o, selected !== null && selected.has(o)));
    }
    const before = previous?.runs[runs.length];
    runs.push(before && sameRun(before, run) ? before : run);
  }
  return new Snapshot(runs, elements.length);
}
