// The desktop shell's own copy of the scene list on the disk, and the rule by which the list it
// found at start takes the place of the one the web view's storage holds.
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
