// Undo history: snapshots of the scene, each a list of per-element record texts (see historyRecords).
import type { FabricObject } from 'fabric';
import { CanvasEngine } from './CanvasEngine';
import { adoptText, elementText, sameScene, Snapshot, storedElements, takeSnapshot, type ElementText } from './historyRecords';
import { inLoadOrder, loadsPending, makeElements, showElements } from './sceneData';
import { HISTORY_LIMIT } from './tables';

declare module './CanvasEngine' {
  interface CanvasEngine {
    pushHistory(): void;
    commit(): void;
    restore(snapshot: string | Snapshot): Promise<void>;
    canUndo(): boolean;
    canRedo(): boolean;
    undo(): Promise<void>;
    redo(): Promise<void>;
    clearScene(): void;
  }
}

const P = CanvasEngine.prototype;

// Under test every snapshot is checked against the canvas written in one piece, so that any
// change that slips past the per-element change marks fails the test that made it.
const checkSnapshots = import.meta.env.MODE === 'test';

P.pushHistory = function (this: CanvasEngine) {
  const current = this.hpos >= 0 ? this.history[this.hpos] : undefined;
  const s = takeSnapshot(this.canvas, storedElements(this.canvas, [this.temp, this.ghost]), current);
  if (checkSnapshots && s.text() !== this.serialize()) {
    throw new Error('An undo snapshot differs from the scene: an element changed without being marked');
  }
  if (current && sameScene(current, s)) return;
  this.history.splice(this.hpos + 1);
  this.history.push(s);
  if (this.history.length > HISTORY_LIMIT) this.history.splice(0, this.history.length - HISTORY_LIMIT);
  this.hpos = this.history.length - 1;
};

P.commit = function (this: CanvasEngine) {
  if (this.suppressHistory) return;
  this.pushHistory();
  this.emit();
};

async function showSnapshotText(engine: CanvasEngine, snapshot: string) {
  showElements(engine, await makeElements(JSON.parse(snapshot)));
}

/** Makes elements from element texts; a text that makes nothing (a lost picture) gives null. */
async function makeFromTexts(cells: ElementText[]): Promise<(FabricObject | null)[]> {
  return Promise.all(
    cells.map(async (c) => (await makeElements({ objects: [JSON.parse(c.text)] }))[0] ?? null),
  );
}

/**
 * Shows `target` by changing only what differs from the canvas: elements whose texts the target
 * holds are kept, the others are removed, the missing ones are made from their texts, and the
 * stack is put in the target's order. The result is what rebuilding every element would show.
 */
async function showSnapshot(engine: CanvasEngine, target: Snapshot) {
  const canvas = engine.canvas;
  const cells = target.cells();
  const made = new Map<ElementText, FabricObject[]>();
  // An element edited while the missing ones are made is made afresh too: loop until all are in hand.
  for (;;) {
    engine.cancelTransient();
    canvas.discardActiveObject();
    const live = new Map<ElementText, FabricObject[]>();
    for (const o of storedElements(canvas, [])) {
      const c = elementText(canvas, o);
      const list = live.get(c);
      if (list) list.push(o);
      else live.set(c, [o]);
    }
    const taken = new Map<ElementText, number>();
    const lacking: ElementText[] = [];
    for (const c of cells) {
      const n = (taken.get(c) ?? 0) + 1;
      taken.set(c, n);
      if ((live.get(c)?.length ?? 0) + (made.get(c)?.length ?? 0) < n) lacking.push(c);
    }
    if (lacking.length === 0) {
      swapIn(engine, cells, live, made);
      return;
    }
    const fresh = await makeFromTexts(lacking);
    lacking.forEach((c, i) => {
      const o = fresh[i];
      if (!o) return;
      adoptText(canvas, o, c);
      const list = made.get(c);
      if (list) list.push(o);
      else made.set(c, [o]);
    });
    // A text that made nothing stays lacking: leave it out, as a full rebuild would.
    for (let i = 0; i < lacking.length; i++) {
      if (!fresh[i]) cellsWithout(cells, lacking[i]);
    }
  }
}

function cellsWithout(cells: ElementText[], cell: ElementText) {
  const i = cells.lastIndexOf(cell);
  if (i >= 0) cells.splice(i, 1);
}

function swapIn(
  engine: CanvasEngine,
  cells: ElementText[],
  live: Map<ElementText, FabricObject[]>,
  made: Map<ElementText, FabricObject[]>,
) {
  const canvas = engine.canvas;
  const order = cells.map((c) => (live.get(c)?.shift() ?? made.get(c)?.shift()) as FabricObject);
  const kept = new Set(order);
  engine.clearSnapGuides();
  engine.endpointDrag = null;
  engine.endpointSnap = null;
  const renderOnAddRemove = canvas.renderOnAddRemove;
  canvas.renderOnAddRemove = false;
  try {
    const before = canvas.getObjects();
    const gone = before.filter((o) => !kept.has(o));
    if (gone.length) canvas.remove(...gone);
    const stay = new Set(before);
    const added = order.filter((o) => !stay.has(o));
    if (added.length) canvas.add(...added);
    const stack = (canvas as unknown as { _objects: FabricObject[] })._objects;
    for (let i = 0; i < order.length; i++) if (stack[i] !== order[i]) canvas.moveObjectTo(order[i], i);
  } finally {
    canvas.renderOnAddRemove = renderOnAddRemove;
  }
  // Shown elements answer the pointer whatever the tool, as freshly made ones do.
  for (const o of order) {
    o.selectable = true;
    o.evented = true;
  }
  canvas.backgroundColor = 'transparent';
  engine.drawGrid();
  canvas.requestRenderAll();
}

P.restore = function (this: CanvasEngine, snapshot: string | Snapshot) {
  const show = typeof snapshot === 'string' ? () => showSnapshotText(this, snapshot) : () => showSnapshot(this, snapshot);
  return inLoadOrder(this, show).then(() => this.emit());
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
