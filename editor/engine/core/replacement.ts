// Replacing an element by another in its place: in the stack, in the selection, in a move under way.
import { ActiveSelection, type FabricObject } from 'fabric';
import { CanvasEngine } from './CanvasEngine';

declare module './CanvasEngine' {
  interface CanvasEngine {
    replaceObject(oldElement: FabricObject, newElement: FabricObject): void;
    /** Replacements waiting to be put in place together (see `replacingTogether`). */
    waitingReplacements?: [FabricObject, FabricObject][];
  }
}

const P = CanvasEngine.prototype;

/**
 * Runs `change`, and puts the replacements it makes while nothing is selected in place once it
 * ends, in one pass over the stack: each one's search and moves of the stack would cost a pass
 * per element, seconds for tens of thousands.
 */
export function replacingTogether(engine: CanvasEngine, change: () => void) {
  const pairs: [FabricObject, FabricObject][] = [];
  engine.waitingReplacements = pairs;
  try {
    change();
  } finally {
    engine.waitingReplacements = undefined;
    putInPlace(engine, pairs);
  }
}

type Stack = { _objects: FabricObject[]; _onObjectRemoved(o: FabricObject): void; _onObjectAdded(o: FabricObject): void };

/** Each new element where its old one is in the stack, or on top where that is not there, as one replacement after another would. */
function putInPlace(engine: CanvasEngine, pairs: readonly [FabricObject, FabricObject][]) {
  if (!pairs.length) return;
  const canvas = engine.canvas;
  const stack = canvas as unknown as Stack;
  const objects = stack._objects;
  const at = new Map(objects.map((o, i) => [o, i]));
  for (const [oldElement, newElement] of pairs) {
    carryOver(oldElement, newElement);
    const index = at.get(oldElement);
    at.delete(oldElement);
    if (index === undefined) {
      objects.push(newElement);
      stack._onObjectAdded(newElement);
      continue;
    }
    objects[index] = newElement;
    stack._onObjectRemoved(oldElement);
    stack._onObjectAdded(newElement);
  }
  if (canvas.renderOnAddRemove) canvas.requestRenderAll();
}

/** What a replacement takes of the element it replaces. */
function carryOver(oldElement: FabricObject, newElement: FabricObject) {
  newElement.set('qpId', oldElement.qpId);
  newElement.selectable = oldElement.selectable;
  newElement.evented = oldElement.evented;
}

/**
 * A move in progress goes on with the replacement of the element it moves. The canvas ends its
 * move or scale of an element taken off it, and ending it reports the move as finished once
 * more, in the middle of the replacement: a replacement made as a move ends (an arrow made again
 * on release) would be committed as a scene without the element. A grab under a drawing tool
 * would go on moving the element no longer shown.
 */
function handOverMove(engine: CanvasEngine, oldElement: FabricObject, newElement: FabricObject) {
  const t = (engine.canvas as unknown as { _currentTransform?: { target?: FabricObject } | null })._currentTransform;
  if (t && t.target === oldElement) t.target = newElement;
  const g = engine.gesture;
  if (g.kind === 'grab' && g.element === oldElement) g.element = newElement;
}

P.replaceObject = function (this: CanvasEngine, oldElement: FabricObject, newElement: FabricObject) {
  const later = this.waitingReplacements;
  if (later && !this.canvas.getActiveObject()) {
    later.push([oldElement, newElement]);
    return;
  }
  carryOver(oldElement, newElement);
  handOverMove(this, oldElement, newElement);
  const index = this.canvas.getObjects().indexOf(oldElement);
  const active = this.canvas.getActiveObject();
  const wasActive = active === oldElement;
  // The canvas leaves a removed member inside the multiple selection, still drawn with it:
  // take it out first (its scene placement comes back) and put the replacement in its place.
  const selection = active instanceof ActiveSelection && active.getObjects().includes(oldElement) ? active : null;
  const slot = selection ? selection.getObjects().indexOf(oldElement) : -1;
  if (selection) selection.remove(oldElement);
  this.canvas.remove(oldElement);
  this.canvas.add(newElement);
  if (index >= 0) this.canvas.moveObjectTo(newElement, index);
  if (wasActive) this.canvas.setActiveObject(newElement);
  if (selection) {
    selection.insertAt(slot, newElement);
    selection.setCoords();
  }
};
