// Undo history: snapshots of the scene, each a list of per-element record texts (see historyRecords).
import type { FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { addAll, removeAll } from '../library/chunks';
import {
  adoptText, changeCount, elementText, knownText, loadedSnapshot, sameScene, Snapshot, storedElements, takeSnapshot, unchangedText,
  type ElementText,
} from './historyRecords';
import { writesRecordText } from '../model/faithfulRecords';
import { placeInPlace } from './placeInPlace';
import { inIdleSlices } from '../core/idleSlices';
import { inLoadOrder, loadsPending, makeEach, makeElements, showElements, swapElements } from '../model/sceneData';
import { HISTORY_LIMIT } from '../core/tables';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    pushHistory(): void;
    beginHistory(): void;
    commit(): void;
    restore(snapshot: string | Snapshot): Promise<void>;
    canUndo(): boolean;
    canRedo(): boolean;
    undo(): Promise<void>;
    redo(): Promise<void>;
    clearScene(): void;
    /**
     * What identifies the scene as last committed, loaded or reached by undo and redo: the same
     * value again exactly when the scene is again one the history holds (the snapshot shown).
     */
    sceneVersion(): unknown;
  }
}

const P = CanvasEngine.prototype;

// Under test every snapshot is checked against the canvas written in one piece, so that any
// change that slips past the per-element change marks fails the test that made it.
const checkSnapshots = import.meta.env.MODE === 'test';

P.pushHistory = function (this: CanvasEngine) {
  const current = this.hpos >= 0 ? this.history[this.hpos] : undefined;
  const s = takeSnapshot(this.canvas, storedElements(this.canvas, new Set([this.gesturePreview(), ...this.snapGuides])), current);
  if (checkSnapshots && s.text() !== this.serialize()) {
    throw new Error('An undo snapshot differs from the scene: an element changed without being marked');
  }
  if (current && sameScene(current, s)) return;
  this.history.splice(this.hpos + 1);
  this.history.push(s);
  if (this.history.length > HISTORY_LIMIT) this.history.splice(0, this.history.length - HISTORY_LIMIT);
  this.hpos = this.history.length - 1;
};

/**
 * Starts the history with the scene just loaded. Its snapshot is written after the first draw, in
 * idle slices; a commit or undo before then completes it at once, with the same texts.
 */
P.beginHistory = function (this: CanvasEngine) {
  const elements = storedElements(this.canvas, new Set([this.gesturePreview(), ...this.snapGuides]));
  this.history = [loadedSnapshot(this.canvas, elements, inIdleSlices, checkSnapshots ? this.serialize() : undefined)];
  this.hpos = 0;
};

P.commit = function (this: CanvasEngine) {
  if (this.suppressHistory) return;
  this.pushHistory();
  this.emit();
};

async function showSnapshotText(engine: CanvasEngine, snapshot: string) {
  showElements(engine, await makeElements(JSON.parse(snapshot), true));
}

/** Makes elements from element texts, in one pass as a load does; a text that makes nothing (a lost picture) gives null. */
function makeFromTexts(cells: ElementText[]): Promise<(FabricObject | null)[]> {
  return makeEach({ objects: cells.map((c) => JSON.parse(c.text) as unknown) }, true);
}

/** Elements by the text they write; several elements may write the same text. */
class ByText {
  private one = new Map<ElementText, FabricObject>();
  private more = new Map<ElementText, FabricObject[]>();

  add(c: ElementText, o: FabricObject) {
    if (!this.one.has(c)) this.one.set(c, o);
    else {
      const list = this.more.get(c);
      if (list) list.push(o);
      else this.more.set(c, [o]);
    }
  }

  take(c: ElementText): FabricObject | undefined {
    const o = this.one.get(c);
    if (o === undefined) return undefined;
    const next = this.more.get(c)?.shift();
    if (next) this.one.set(c, next);
    else this.one.delete(c);
    return o;
  }
}

interface Plan {
  order: FabricObject[];
  gone: FabricObject[];
  added: FabricObject[];
  lacking: { at: number; cell: ElementText }[];
}

/**
 * Which elements on the canvas show the target's texts where. The stack usually differs from the
 * target in a short stretch: the ends that already match are kept as they are, and only the
 * elements in between are looked up by their texts.
 */
function plan(engine: CanvasEngine, cells: ElementText[], made: ByText): Plan {
  const canvas = engine.canvas;
  const all = canvas.getObjects();
  const stored = storedElements(canvas, new Set(engine.snapGuides));
  const kept = stored.length === all.length ? null : new Set(stored);
  const gone = kept ? all.filter((o) => !kept.has(o)) : [];
  const n = cells.length;
  const m = stored.length;
  let head = 0;
  while (head < n && head < m && unchangedText(stored[head]) === cells[head]) head++;
  let tail = 0;
  while (tail < n - head && tail < m - head && unchangedText(stored[m - 1 - tail]) === cells[n - 1 - tail]) tail++;
  const live = new ByText();
  for (let i = head; i < m - tail; i++) live.add(elementText(canvas, stored[i]), stored[i]);
  const order = stored.slice(0, head);
  const lacking: Plan['lacking'] = [];
  const added: FabricObject[] = [];
  for (let i = head; i < n - tail; i++) {
    let o = live.take(cells[i]);
    if (!o) {
      o = made.take(cells[i]);
      if (o) added.push(o);
      else lacking.push({ at: order.length, cell: cells[i] });
    }
    order.push(o as FabricObject);
  }
  for (let i = m - tail; i < m; i++) order.push(stored[i]);
  const used = new Set(order.slice(head, n - tail));
  for (let i = head; i < m - tail; i++) if (!used.has(stored[i])) gone.push(stored[i]);
  return { order, gone, added, lacking };
}

/**
 * Shows `target` by changing only what differs from the canvas: elements that write a text of
 * the target are kept, the others are removed, the missing ones are made from their texts, and
 * the stack is put in the target's order. The result is what rebuilding every element would show.
 */
async function showSnapshot(engine: CanvasEngine, target: Snapshot) {
  const canvas = engine.canvas;
  const cells = target.cells();
  const made = new ByText();
  for (;;) {
    engine.cancelTransient();
    canvas.discardActiveObject();
    placeInPlace(canvas, storedElements(canvas, new Set(engine.snapGuides)), cells);
    const p = plan(engine, cells, made);
    if (p.lacking.length === 0) {
      swapIn(engine, p);
      return;
    }
    const stack = canvas.getObjects();
    const seen = changeCount();
    const fresh = await makeFromTexts(p.lacking.map((l) => l.cell));
    const now = canvas.getObjects();
    // Nothing on the canvas changed while they were made: the plan stands.
    const still = changeCount() === seen && now.length === stack.length && now.every((o, i) => o === stack[i]);
    const lost: number[] = [];
    p.lacking.forEach((l, i) => {
      const o = fresh[i];
      if (o) {
        if (writesRecordText(o, l.cell.text)) knownText(o, l.cell);
        else adoptText(canvas, o, l.cell);
        if (still) {
          p.order[l.at] = o;
          p.added.push(o);
        } else made.add(l.cell, o);
      } else {
        // A text that makes nothing (a picture that no longer loads) is left out, as a full rebuild would.
        lost.push(l.at);
        cells.splice(cells.lastIndexOf(l.cell), 1);
      }
    });
    if (still) {
      const gaps = new Set(lost);
      swapIn(engine, { ...p, order: lost.length ? p.order.filter((_, i) => !gaps.has(i)) : p.order });
      return;
    }
  }
}

function swapIn(engine: CanvasEngine, { order, gone, added }: Plan) {
  const canvas = engine.canvas;
  swapElements(engine, () => {
    removeAll(canvas, gone);
    addAll(canvas, added);
    const stack = (canvas as unknown as { _objects: FabricObject[] })._objects;
    for (let i = 0; i < order.length; i++) if (stack[i] !== order[i]) canvas.moveObjectTo(order[i], i);
    // Shown elements answer the pointer whatever the tool, as freshly made ones do (under the
    // select tool every element does already).
    if (engine.tool !== 'select') {
      for (const o of order) {
        o.selectable = true;
        o.evented = true;
      }
    }
  });
  canvas.backgroundColor = 'transparent';
  // Only where elements were taken away, made, placed or restacked is drawn again.
  engine.trackedChange(() => canvas.requestRenderAll());
}

P.restore = function (this: CanvasEngine, snapshot: string | Snapshot) {
  const show = typeof snapshot === 'string' ? () => showSnapshotText(this, snapshot) : () => showSnapshot(this, snapshot);
  return inLoadOrder(this, show).then(() => this.emit());
};

P.sceneVersion = function (this: CanvasEngine) {
  return this.history[this.hpos];
};

P.canUndo = function (this: CanvasEngine) {
  return this.hpos > 0;
};

P.canRedo = function (this: CanvasEngine) {
  return this.hpos < this.history.length - 1;
};

/**
 * One step through the history, taken when its turn in the load queue comes: a press that
 * follows a load still under way, or presses faster than pictures decode, then act on the
 * history as it stands by then, so the canvas always ends on the snapshot at `hpos`.
 */
function step(engine: CanvasEngine, by: -1 | 1): Promise<void> {
  const can = () => (by < 0 ? engine.canUndo() : engine.canRedo());
  // With nothing queued the answer is known now; behind a queued step it is known only then.
  if (engine.viewOnly || (!loadsPending(engine) && !can())) return Promise.resolve();
  return inLoadOrder(engine, async () => {
    if (!can()) return false;
    engine.hpos += by;
    await showSnapshot(engine, engine.history[engine.hpos]);
    return true;
  }).then((shown) => {
    if (shown) engine.emit();
  });
}

P.undo = function (this: CanvasEngine) {
  return step(this, -1);
};

P.redo = function (this: CanvasEngine) {
  return step(this, 1);
};

P.clearScene = function (this: CanvasEngine) {
  if (this.viewOnly) return;
  showElements(this, []);
  this.commit();
};
