// Undo history: snapshots of the scene as JSON texts.
import { CanvasEngine } from './CanvasEngine';
import { inLoadOrder, makeElements, showElements } from './sceneData';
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

P.restore = function (this: CanvasEngine, snapshot: string) {
  return inLoadOrder(this, async () => {
    const elements = await makeElements(JSON.parse(snapshot));
    showElements(this, elements);
  }).then(() => this.emit());
};

P.canUndo = function (this: CanvasEngine) {
  return this.hpos > 0;
};

P.canRedo = function (this: CanvasEngine) {
  return this.hpos < this.history.length - 1;
};

P.undo = async function (this: CanvasEngine) {
  if (this.viewOnly || !this.canUndo()) return;
  this.hpos -= 1;
  await this.restore(this.history[this.hpos]);
};

P.redo = async function (this: CanvasEngine) {
  if (this.viewOnly || !this.canRedo()) return;
  this.hpos += 1;
  await this.restore(this.history[this.hpos]);
};

P.clearScene = function (this: CanvasEngine) {
  if (this.viewOnly) return;
  showElements(this, []);
  this.commit();
};
