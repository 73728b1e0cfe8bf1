// One hook on the canvas layer's property write, which every change of an element's state
// passes: the undo history and the kept drawing both learn of changes from it.
import { FabricObject } from 'fabric';

type Watcher = (el: FabricObject, key: string, value: unknown) => void;
const watchers: Watcher[] = [];

/** Calls `watch` before every property write of every element, while the old value is still in place. */
export function watchPropertyWrites(watch: Watcher) {
  watchers.push(watch);
}

const proto = FabricObject.prototype as unknown as { _set(key: string, value: unknown): unknown };
const plainSet = proto._set;
proto._set = function (this: FabricObject, key: string, value: unknown) {
  for (const watch of watchers) watch(this, key, value);
  return plainSet.call(this, key, value);
};
