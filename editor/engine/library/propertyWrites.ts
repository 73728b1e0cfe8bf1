// One hook on the canvas layer's property write, which every change of an element's state
// passes: the undo history and the kept drawing both learn of changes from it.
import { FabricObject } from 'fabric';
import { replaceMember } from './patch';

type Watcher = (el: FabricObject, key: string, value: unknown) => void;
const watchers: Watcher[] = [];

/** Calls `watch` before every property write of every element, while the old value is still in place. */
export function watchPropertyWrites(watch: Watcher) {
  watchers.push(watch);
}

let unwatchedDepth = 0;

/**
 * Runs `make` with the watchers off. Only for making new elements: an element under
 * construction belongs to no canvas, group or history yet, so no watcher has anything to learn.
 */
export function unwatched<T>(make: () => T): T {
  unwatchedDepth++;
  try {
    return make();
  } finally {
    unwatchedDepth--;
  }
}

export function hookPropertyWrites() {
  const proto = FabricObject.prototype as unknown as { _set(key: string, value: unknown): unknown };
  replaceMember('FabricObject.prototype', proto, '_set', (plainSet) => function (this: FabricObject, key: string, value: unknown) {
    if (unwatchedDepth === 0) for (const watch of watchers) watch(this, key, value);
    return plainSet.call(this, key, value);
  });
}
