// Saving the scene on the canvas, and the conflicts with other pages over the stored list: every
// write applies the changes still unwritten first, a page behind another's save follows it
// instead of writing over it, and in the desktop program a save counts once the shell's copy of
// the list holds it.
import { newRevision, revisionOf, saveMembers, writtenOver } from './revisions';
import { putSorted, summary } from './listChanges';
import { isStorageNearlyFull, sceneListText, withMembers, writeSceneChanges, type SceneChange } from './store';
import { TEXT_CHANGED_ELSEWHERE, TEXT_NEARLY_FULL, TEXT_SAVE_FAILED, textKeepFailed } from './sceneMessages';
import type { ControllerSteps, SceneEngine } from './sceneController';
import type { SceneList, SceneRecord } from './types';

export const SAVE_DELAY_MS = 800;

/** The settings saved beside the drawing, as one text to compare. */
export function metaOf(e: SceneEngine): string {
  return JSON.stringify([e.gridMode, e.gridSize, e.background, e.scale]);
}

export class SceneSaving<E extends SceneEngine> {
  saveTimer: ReturnType<typeof setTimeout> | null = null;
  /** A record built and waiting for its write in a task of its own. */
  private writeTimer: ReturnType<typeof setTimeout> | null = null;
  /** Counts the changes scheduled for saving, so a write knows whether one came after its record. */
  private edits = 0;
  /** Something changed since the last write; the 30 s save skips a scene that did not. */
  private dirty = false;
  private savedMeta = '';
  /** List changes whose write failed; every later write applies them again first. */
  private unwritten: SceneChange[] = [];
  /** The names of this page's saves among `unwritten`: a save written over one of them replaces nothing of another page's. */
  private unwrittenSaves = new Set<string>();
  /** A save applied in the write under way replaced a version this page had not seen. */
  private replacedUnseen = false;
  /** The stored version of the current scene that this page last loaded or stored. */
  private knownVersion: string | null = null;
  /** The name of this page's latest save of the current scene, written or still to be written. */
  private ownRevision: string | null = null;
  /** The stored version this page knows is its own save (not one it loaded). */
  private get knownIsOwn(): boolean {
    return this.ownRevision !== null && this.knownVersion === this.ownRevision;
  }
  /** The engine's scene version that this page last loaded or stored. */
  private savedVersion: unknown = undefined;
  /** Counts the lists handed to the keeper; only the latest one's answer counts. */
  private keeps = 0;
  /** The keeper's last write failed: the next save or tick writes again, and the status stays unsaved. */
  keepFailing = false;
  /** The edit count a save covered, to be called saved once the keeper has written it. */
  private savedOnKeep: number | null = null;

  constructor(private host: ControllerSteps<E>) {}

  /** The current scene's stored version, as read at start. */
  noteKnown(version: string | null): void {
    this.knownVersion = version;
  }

  /** A record is on the canvas as loaded: nothing of it is unsaved. */
  noteLoaded(record: SceneRecord, e: E): void {
    this.knownVersion = revisionOf(record);
    this.ownRevision = null;
    this.savedVersion = e.sceneVersion();
    this.dirty = false;
    this.savedMeta = metaOf(e);
  }

  /**
   * Applies one change to the list as stored now, with any change whose write failed
   * before, so a save never drops or rolls back another page's records. A failed
   * write leaves the scene unsaved; the next save or tick writes it again.
   */
  changeScenes(change: SceneChange, onStored?: () => void): boolean {
    const host = this.host;
    const changes = [...this.unwritten, change];
    this.replacedUnseen = false;
    const { list, ok } = writeSceneChanges(host.records(), changes);
    host.setRecords(list);
    if (ok) {
      this.unwritten = [];
      this.unwrittenSaves.clear();
      this.keepList(list);
      // A save of this page's may be written only now, with a later change.
      const current = host.find(host.currentId());
      if (current && current.revision === this.ownRevision) {
        this.knownVersion = this.ownRevision;
      }
      onStored?.();
    } else {
      // One message per run of failures: the status bar keeps showing the scene unsaved.
      if (this.unwritten.length === 0) {
        host.deps.showToast(isStorageNearlyFull() ? TEXT_NEARLY_FULL : TEXT_SAVE_FAILED);
      }
      this.unwritten = changes;
      this.dirty = true;
    }
    host.setView(ok ? { scenes: list.map(summary) } : { scenes: list.map(summary), saveState: 'saving' });
    return ok;
  }

  /** Hands the written list to the keeper; its failure is told once per run of failures. */
  private keepList(list: SceneList): void {
    const keeper = this.host.deps.keeper;
    if (!keeper) return;
    const keep = ++this.keeps;
    let sent: Promise<true | { failed: string | null }>;
    try {
      sent = keeper.keep(sceneListText(list));
    } catch {
      sent = Promise.resolve({ failed: null });
    }
    void sent.then((result) => {
      if (keep !== this.keeps) return;
      if (result === true) {
        this.keepFailing = false;
        if (this.savedOnKeep !== null && this.savedOnKeep === this.edits) this.host.setView({ saveState: 'saved' });
        this.savedOnKeep = null;
        return;
      }
      if (!this.keepFailing) this.host.deps.showToast(textKeepFailed(result.failed));
      this.keepFailing = true;
      this.dirty = true;
      this.savedOnKeep = null;
      this.host.setView({ saveState: 'saving' });
    });
  }

  /** Some change to the list is not yet in storage (its write failed; it is tried again). */
  hasUnwrittenChanges(): boolean {
    return this.unwritten.length > 0 || this.keepFailing;
  }

  /** `stored` with this page's unwritten changes on top. */
  withUnwritten(stored: SceneList): SceneList {
    return this.unwritten.reduce((l, change) => change(l), stored);
  }

  /** Something of this page's own is not stored yet: an edit, a setting, a list change. */
  private hasUnsavedWork(e: E): boolean {
    return this.unwritten.length > 0 || e.sceneVersion() !== this.savedVersion || metaOf(e) !== this.savedMeta;
  }

  /**
   * Another page stored the scene on this canvas since this page loaded or stored it, and this
   * page has changed nothing since: a write from here would only put the older version back.
   */
  private behindStored(e: E): boolean {
    const stored = this.host.find(this.host.currentId());
    const known = this.knownVersion;
    return !!stored && known !== null && revisionOf(stored) !== known && !this.hasUnsavedWork(e);
  }

  /**
   * Shows the stored version of the scene when another page changed it and this page has
   * nothing of its own to save, so that edits made in turn in two pages all stay. A gesture
   * under way is left to end first; its change notification comes back here.
   */
  followStoredScene(): void {
    const host = this.host;
    const ready = () => {
      const e = host.engine();
      return host.savable(e) && this.behindStored(e) && !e.gestureUnderWay();
    };
    if (!ready()) return;
    void host.serial(async () => {
      const stored = host.find(host.currentId());
      if (!stored || !ready()) return;
      // This page's save was written over by a page that never saw it: what it drew is gone.
      const lost = this.knownIsOwn && !writtenOver(stored, this.knownVersion);
      if ((await host.loadOrTell(stored)) && lost) host.deps.showToast(TEXT_CHANGED_ELSEWHERE);
    });
  }

  /** Answers whether a write was tried. */
  saveCurrentScene(): boolean {
    const e = this.host.engine();
    if (!this.host.savable(e) || this.behindStored(e)) return false;
    this.cancelWrite();
    this.writeRecord(this.host.currentRecord(), metaOf(e), e.sceneVersion(), this.edits);
    return true;
  }

  /**
   * Saves in two tasks: the record is built in this one, and written in the next, so that no
   * task of a save takes longer than the write itself. A save made in between writes instead.
   */
  saveSoon(): void {
    const host = this.host;
    const e = host.engine();
    if (!host.savable(e) || this.behindStored(e)) return;
    this.cancelWrite();
    const record = host.currentRecord();
    const meta = metaOf(e);
    const version = e.sceneVersion();
    const edits = this.edits;
    this.writeTimer = setTimeout(() => {
      this.writeTimer = null;
      // A load or a mode change since the record was built: the record is no longer the canvas's.
      if (host.savable(host.engine()) && host.engine() === e && record.id === host.currentId()) this.writeRecord(record, meta, version, edits);
    }, 0);
  }

  private writeRecord(record: SceneRecord, meta: string, version: unknown, edits: number): void {
    const known = this.knownVersion;
    const revision = newRevision();
    this.ownRevision = revision;
    this.unwrittenSaves.add(revision);
    const ok = this.changeScenes((list) => {
      const stored = list.find((r) => r.id === record.id);
      // Another page's save, not the version this page had nor one of its own saves still unwritten.
      const unseen = !!stored && known !== null && revisionOf(stored) !== known &&
        !this.unwrittenSaves.has(revisionOf(stored) ?? '');
      if (unseen) this.replacedUnseen = true;
      // A save is stamped later than another page's save it replaces, also within the same
      // millisecond or after the clock went back, so the list keeps the newer first.
      const stampedLater = !!stored && (stored.modified > record.modified || (stored.modified === record.modified && unseen));
      const written = withMembers(record, {
        ...(stored && stampedLater ? { modified: stored.modified + 1 } : {}),
        ...saveMembers(revision, stored),
      });
      return putSorted(written)(list);
    }, () => {
      // The later save wins, and its page says that it replaced what another page stored.
      if (this.replacedUnseen) this.host.deps.showToast(TEXT_CHANGED_ELSEWHERE);
      this.savedVersion = version;
    });
    // A change made after the record was built is still to be saved (its timer runs).
    if (ok && edits === this.edits) {
      this.dirty = false;
      this.savedMeta = meta;
      // With a keeper, saved once the keeper has it on the disk.
      if (this.host.deps.keeper) this.savedOnKeep = edits;
      else this.host.setView({ saveState: 'saved' });
    }
  }

  scheduleSave(): void {
    this.dirty = true;
    this.edits++;
    this.host.setView({ saveState: 'saving' });
    this.cancelSaveTimer();
    this.saveTimer = setTimeout(() => {
      this.saveTimer = null;
      this.saveSoon();
    }, SAVE_DELAY_MS);
    // A change that left the scene as stored (a selection, a gesture ended without an edit).
    this.followStoredScene();
  }

  /** Writes a save that is still waiting for its timer or its write, for a page that is going away. */
  flushPendingSave(): void {
    if (this.saveTimer === null && this.writeTimer === null) return;
    this.cancelSaveTimer();
    this.saveCurrentScene();
  }

  /** The 30 s save: writes only when the drawing or its settings changed since the last write. */
  autosaveTick(): void {
    const e = this.host.engine();
    if (!e) return;
    this.followStoredScene();
    const wrote = (this.dirty || metaOf(e) !== this.savedMeta) && this.saveCurrentScene();
    // List changes that failed to write are tried again even when the canvas cannot be saved.
    if (!wrote && (this.unwritten.length || this.keepFailing)) this.changeScenes((l) => l);
  }

  /** Drops the save waiting for its timer and the write waiting for its task. */
  cancelPending(): void {
    this.cancelSaveTimer();
    this.cancelWrite();
  }

  private cancelSaveTimer(): void {
    if (this.saveTimer !== null) clearTimeout(this.saveTimer);
    this.saveTimer = null;
  }

  private cancelWrite(): void {
    if (this.writeTimer !== null) clearTimeout(this.writeTimer);
    this.writeTimer = null;
  }
}
