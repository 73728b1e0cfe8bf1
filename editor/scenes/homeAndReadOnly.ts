// Scenes opened from the home screen, from a document or from a shared link, and the read-only
// view a shared link may open in, which opening another scene leaves.
import { newSceneId } from './ids';
import { putFirst, without } from './listChanges';
import { insertCopy, newSceneNow } from './sceneListOps';
import type { ControllerSteps, SceneEngine, SharedSceneLink } from './sceneController';
import type { SceneRecord } from './types';

/** Opens a shared link: read-only, on the canvas alone, or as a new scene listed first. */
export async function openSharedLink<E extends SceneEngine>(s: ControllerSteps<E>, e: E, shared: SharedSceneLink): Promise<boolean> {
  if (shared.readonly) {
    s.setLoading(true);
    try {
      await e.loadSceneJSON(shared.scene);
    } catch {
      s.setLoading(false);
      return false;
    }
    s.setLoading(false);
    e.setViewOnly(true);
    s.setView({ readOnlyView: true });
    return true;
  }
  const now = s.now();
  const record: SceneRecord = {
    id: newSceneId(), name: 'Shared plotch', created: now, modified: now, scene: shared.scene,
    gridMode: e.gridMode, gridSize: e.gridSize, background: e.background, scale: null,
  };
  s.changeScenes(putFirst(record));
  if (await s.loadRecord(record)) return true;
  s.changeScenes((list) => without(list, record.id));
  return false;
}

/** Leaves the read-only view of a shared link: the canvas may be edited again. */
export function leaveReadOnly<E extends SceneEngine>(s: ControllerSteps<E>): void {
  s.engine()?.setViewOnly(false);
  s.setView({ readOnlyView: false });
}

export function openSceneFromHome<E extends SceneEngine>(s: ControllerSteps<E>, id: string): Promise<void> {
  return s.serial(async () => {
    s.saveFirst();
    const record = s.find(id);
    if (!record) {
      s.deps.showToast('Scene not found');
      return;
    }
    const wasReadOnly = s.view().readOnlyView;
    leaveReadOnly(s);
    if (await s.loadOrTell(record)) s.setView({ homeOpen: false });
    else if (wasReadOnly) restoreReadOnly(s);
  });
}

export function newSceneFromHome<E extends SceneEngine>(s: ControllerSteps<E>): Promise<void> {
  return s.serial(async () => {
    leaveReadOnly(s);
    await newSceneNow(s);
    s.setView({ homeOpen: false });
  });
}

/** Goes back to the read-only view after a scene failed to open from it. */
export function restoreReadOnly<E extends SceneEngine>(s: ControllerSteps<E>): void {
  s.engine()?.setViewOnly(true);
  s.setView({ readOnlyView: true });
}

export function duplicateSceneFromHome<E extends SceneEngine>(s: ControllerSteps<E>, id: string): Promise<void> {
  return s.serial(async () => {
    if (insertCopy(s, id)) s.deps.showToast('Scene duplicated');
  });
}

export function goHome<E extends SceneEngine>(s: ControllerSteps<E>): void {
  const e = s.engine();
  if (e && !e.viewOnly) s.setView({ homeOpen: true });
}

/**
 * Imports a record made from a document: saved-first, loaded, then listed first.
 * Answers false (and changes nothing but the save of the scene left) when the load fails.
 */
export function importRecord<E extends SceneEngine>(s: ControllerSteps<E>, record: SceneRecord): Promise<boolean> {
  return s.serial(async () => {
    if (!s.engine()) return false;
    s.saveFirst();
    const wasReadOnly = s.view().readOnlyView;
    leaveReadOnly(s);
    if (!(await s.loadRecord(record))) {
      if (wasReadOnly) restoreReadOnly(s);
      return false;
    }
    s.changeScenes(putFirst(record));
    s.setView({ homeOpen: false });
    return true;
  });
}

