// The desktop shell's own copy of the scene list on the disk, and the rule by which the list it
// found at start takes the place of the one the web view's storage holds.
import { restoreScenes, storedScenesText } from './store';
import { TEXT_SCENES_RESTORED } from './sceneMessages';
import type { ControllerSteps, SceneEngine } from './sceneController';
import type { SceneList, SceneRecord } from './types';

/**
 * The desktop shell's own copy of the scene list on the disk. The web view's storage may fail to
 * reach the disk without a word; a save counts as done once this copy holds it.
 */
export interface SceneKeeper {
  /** What the shell found at start: the list to start from (null: keep the stored one) and what to tell. */
  take(): Promise<{ scenes: string | null; notice: string | null } | null>;
  /** Writes the list's text: true, or why it failed (null when no reason was given). */
  keep(text: string): Promise<true | { failed: string | null }>;
}

/** `records`, the list read at start, is empty or older than the whole list `text` (never put back over a newer one). */
export function listIsBehind(records: SceneList, text: string): boolean {
  let other: unknown;
  try { other = JSON.parse(text); } catch { return false; }
  if (!Array.isArray(other)) return false;
  const newest = (list: unknown[]) => list.reduce<number>((n, r) => {
    const m = (r as Partial<SceneRecord> | null)?.modified;
    return typeof m === 'number' && m > n ? m : n;
  }, -Infinity);
  return records.length === 0 || newest(other) > newest(records);
}

/**
 * Starts from the list the keeper found newest when the stored one differs (the web view's
 * storage lost, damaged or behind), and says once what the keeper found.
 */
export async function takeKeptScenes<E extends SceneEngine>(s: ControllerSteps<E>): Promise<void> {
  const keeper = s.deps.keeper;
  if (!keeper) return;
  // No save may write over the stored list while the keeper's answer is on its way.
  s.setLoading(true);
  let found: Awaited<ReturnType<SceneKeeper['take']>> = null;
  try {
    found = await keeper.take();
  } catch {
    found = null;
  }
  s.setLoading(false);
  if (!found) return;
  let restored = false;
  if (found.scenes !== null && found.scenes !== storedScenesText() && listIsBehind(s.records(), found.scenes)) {
    restored = restoreScenes(found.scenes);
    if (restored) s.begin();
  }
  if (found.notice) s.deps.showToast(found.notice);
  else if (restored) s.deps.showToast(TEXT_SCENES_RESTORED);
}
