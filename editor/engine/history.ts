// Undo history: snapshots of the scene as JSON texts.
import { CanvasEngine } from './CanvasEngine';
import { inLoadOrder, loadsPending, makeElements, showElements } from './sceneData';
import { HISTORY_LIMIT } from './tables';

declare module './CanvasEngine' {
  interface CanvasEngine {
    pushHistory(): void;
    commit(): void;
    restore(snapshot: string): Promise<void>;
    canUndo(): boolean;
    canRedo(): boolean;
    undo(): Promise<void>;
    redo(): Promise<void>;
    clearScene(): void;
  }
}

const P = CanvasEngine.prototype;

P.pushHistory = function (this: CanvasEngine) {
  const s = this.serialize();
  if (this.hpos >= 0 && this.history[this.hpos] === s) return;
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

async function showSnapshot(engine: CanvasEngine, snapshot: string) {
  showElements(engine, await makeElements(JSON.parse(snapshot)));
}

P.restore = function (this: CanvasEngine, snapshot: string) {
  return inLoadOrder(this, () => showSnapshot(this, snapshot)).then(() => this.emit());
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
