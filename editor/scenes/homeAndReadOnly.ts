// Scenes opened from the home screen or from a document, and the read-only view of a shared
// link, which opening another scene leaves.
import { putFirst } from './listChanges';
import { insertCopy, newSceneNow } from './sceneListOps';
import type { ControllerSteps, SceneEngine } from './sceneController';
import type { SceneRecord } from './types';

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

