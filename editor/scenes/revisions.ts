// Which save of a scene a stored record is. Pages on one storage write the list in their own
// copies of it and hear of each other's writes a moment later, so two saves can each be written
// over a version the other never saw; `modified` alone cannot tell them apart (two saves may fall
// in one millisecond). Each save names itself and the version it was written over.
import { nanoid } from 'nanoid';
import type { SceneRecord } from './types';

/** The stored version a record is: its save's own name, or its time for records written before saves had one. */
export function revisionOf(record: SceneRecord): string | null {
  if (typeof record.revision === 'string') return record.revision;
  return Number.isFinite(record.modified) ? `at ${record.modified}` : null;
}

/** A new save's own name. */
export function newRevision(): string {
  return nanoid(12);
}

/**
 * The members a save adds to its record: its own name and that of the version it replaces. A save
 * keeps its name however often it is written again after a refused write, so that what this page
 * saved and then loaded from its own list is still known for its own.
 */
export function saveMembers(revision: string, replaced: SceneRecord | undefined): Pick<SceneRecord, 'revision' | 'replaced'> {
  return { revision, replaced: replaced ? revisionOf(replaced) : null };
}

/** The record was written over `version` by a page that had it in view. */
export function writtenOver(record: SceneRecord, version: string | null): boolean {
  return version !== null && record.replaced === version;
}

/** A record's members without its save's names, for a new record made from it (a copy is no save). */
export function withoutSaveMembers(record: SceneRecord): SceneRecord {
  const { revision: _revision, replaced: _replaced, ...rest } = record;
  return rest;
}
