// The operations on the scene list: switching to a scene, a new one, copies, renaming and
// deleting. Each runs through the controller's steps (`ControllerSteps`), in its queue where it loads.
import { newSceneId } from './ids';
import { withoutSaveMembers } from './revisions';
import { putAfter, putFirst, without } from './listChanges';
import type { ControllerSteps, SceneEngine } from './sceneController';
import type { SceneRecord } from './types';

export function switchScene<E extends SceneEngine>(s: ControllerSteps<E>, id: string): Promise<void> {
  return s.serial(async () => {
    if (id === s.currentId()) return;
    s.saveFirst();
    const record = s.find(id);
    if (record) await s.loadOrTell(record);
  });
}

export function newScene<E extends SceneEngine>(s: ControllerSteps<E>): Promise<void> {
  return s.serial(() => newSceneNow(s));
}

export async function newSceneNow<E extends SceneEngine>(s: ControllerSteps<E>): Promise<void> {
  s.saveFirst();
  const e = s.engine();
  if (!e) return;
  const now = s.now();
  const record: SceneRecord = {
    id: newSceneId(),
    name: `Untitled scene ${s.records().length + 1}`,
    created: now,
    modified: now,
    scene: null,
    gridMode: e.gridMode,
    gridSize: e.gridSize,
    background: e.background,
    scale: null,
  };
  s.changeScenes(putFirst(record));
  if (await s.loadOrTell(record)) s.deps.showToast('New scene');
}

/** Inserts a copy right after its original; answers the copy, or null when id is unknown. */
export function insertCopy<E extends SceneEngine>(s: ControllerSteps<E>, id: string): SceneRecord | null {
  s.saveFirst();
  const at = s.records().findIndex((r) => r.id === id);
  if (at < 0) return null;
  const original = s.records()[at];
  const now = s.now();
  const copy: SceneRecord = {
    ...withoutSaveMembers(original), id: newSceneId(), name: `Copy of ${original.name}`, created: now, modified: now,
  };
  s.changeScenes(putAfter(id, copy));
  return copy;
}

export function duplicateScene<E extends SceneEngine>(s: ControllerSteps<E>, id: string): Promise<void> {
  return s.serial(async () => {
    const copy = insertCopy(s, id);
    if (copy && (await s.loadOrTell(copy))) s.deps.showToast('Scene duplicated');
  });
}

export function renameScene<E extends SceneEngine>(s: ControllerSteps<E>, id: string, text: string): void {
  const name = text.trim() || 'Untitled scene';
  if (id === s.currentId()) s.renameCurrent(name);
  if (!s.find(id)) return;
  s.changeScenes((list) => list.map((r) => (r.id === id ? { ...r, name } : r)));
}

export function deleteScene<E extends SceneEngine>(s: ControllerSteps<E>, id: string): Promise<void> {
  return s.serial(async () => {
    if (s.records().length <= 1) return;
    const at = s.records().findIndex((r) => r.id === id);
    if (at < 0) return;
    const wasCurrent = id === s.currentId();
    if (!wasCurrent) s.saveFirst();
    s.changeScenes((list) => without(list, id));
    const list = s.records();
    if (wasCurrent && list.length) await s.loadOrTell(list[Math.min(list.length - 1, Math.max(0, at - 1))]);
    s.deps.showToast('Scene deleted');
  });
}
