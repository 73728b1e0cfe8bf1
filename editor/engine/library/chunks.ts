import { Group, type FabricObject } from 'fabric';
import { beforeMembersLeave } from '../history/historyRecords';
import { removeFrom } from './largeSets';
import { replaceMember } from './patch';

/** Elements per call of the canvas's add and remove, which take them as separate arguments. */
const CHUNK = 4096;

/** Runs `fn` on consecutive slices of `list`, so no call spreads more arguments than the stack holds. */
export function inChunks<T>(list: readonly T[], fn: (part: T[]) => void) {
  for (let i = 0; i < list.length; i += CHUNK) fn(list.slice(i, i + CHUNK));
}

/** Adds every element of `list`, however many. */
export function addAll(to: { add(...els: FabricObject[]): unknown }, list: readonly FabricObject[]) {
  inChunks(list, (part) => to.add(...part));
}

/** Removes every element of `list`, however many. */
export function removeAll(from: { remove(...els: FabricObject[]): unknown }, list: readonly FabricObject[]) {
  inChunks(list, (part) => from.remove(...part));
}

// The library empties a group (and so every multiple selection, when it is let go) by spreading all
// its members into one call, which overflows the stack for very large selections. This is its
// removal (the members' removal, then one layout) with the list handed over whole.
export function emptyGroupsWhole() {
  replaceMember('Group.prototype', Group.prototype, 'removeAll', () => function (this: Group) {
    beforeMembersLeave(this);
    (this as unknown as { _activeObjects: FabricObject[] })._activeObjects = [];
    const inner = this as unknown as { _onAfterObjectsChange(type: 'removed', targets: FabricObject[]): void };
    const removed = removeFrom(this as unknown as Parameters<typeof removeFrom>[0], this._objects.slice());
    inner._onAfterObjectsChange('removed', removed);
    return removed;
  });
}
