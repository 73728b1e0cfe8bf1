// Changes to the scene list, each a step from one list to the next: a record put first, in place
// by date, or after another; and the summaries the scene views show of it.
import type { SceneChange } from './store';
import type { SceneList, SceneRecord, SceneSummary } from './types';

export const summary = (r: SceneRecord): SceneSummary => ({
  id: r.id, name: r.name, created: r.created, modified: r.modified, thumb: r.thumb,
});

export const without = (list: SceneList, id: string) => list.filter((r) => r.id !== id);

/** The record first in the list (any older one of its id left out). */
export const putFirst = (record: SceneRecord): SceneChange => (list) => [record, ...without(list, record.id)];

/** The record in place of its older self, the list newest first. */
export const putSorted = (record: SceneRecord): SceneChange => (list) =>
  [record, ...without(list, record.id)].sort((a, b) => b.modified - a.modified);

/** The copy right after its original (first when the original is gone). */
export const putAfter = (originalId: string, copy: SceneRecord): SceneChange => (list) => {
  const rest = without(list, copy.id);
  const at = rest.findIndex((r) => r.id === originalId);
  rest.splice(at + 1, 0, copy);
  return rest;
};
