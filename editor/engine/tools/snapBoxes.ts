// The boxes of the elements a move may snap to, each kept until that element (or one within it)
// is next written, or the move ends: a drag asks for the box of every other element on every move.
// Kept by element in a WeakMap beside the code, for the speed of that look-up.
import type { FabricObject } from 'fabric';
import type { BBox } from '../core/types';

let keptBoxes = new WeakMap<FabricObject, BBox>();

/** The kept box of `o`, made by `make` when there is none. */
export function keptSnapBox(o: FabricObject, make: (o: FabricObject) => BBox): BBox {
  let box = keptBoxes.get(o);
  if (!box) keptBoxes.set(o, (box = make(o)));
  return box;
}

/** A property write: the box kept for the element, and for what holds it, is gone. */
export function forgetWrittenBox(el: FabricObject) {
  for (let p: FabricObject | undefined = el; p; p = p.parent) keptBoxes.delete(p);
}

/** The move ended: every kept box is gone. */
export function forgetAllSnapBoxes() {
  keptBoxes = new WeakMap();
}
