// The scene state of the editor: which scene is on the canvas, the in-memory
// list, autosave and the scene operations. Plain object; the App renders its view.
import type { BackgroundKey, GridMode, ScaleReference, SceneData } from '../engine/core/types';
import { newSceneId } from './ids';
import { newRevision, revisionOf, saveMembers, withoutSaveMembers, writtenOver } from './revisions';
import {
  getActiveSceneId, isStorageNearlyFull, loadScenes, readStoredScenes, restoreScenes, sceneListText,
  sceneTextOf, setActiveSceneId, storedScenesText, takeUnreadableNotice, withMembers, withSceneText,
  writeSceneChanges, type SceneChange,
} from './store';
import type { SaveState, SceneList, SceneRecord, SceneSummary } from './types';
import { isBackgroundKey, isGridMode, isGridSize, isScaleReference } from './validate';

/** What the scene operations need of the drawing engine. */
export interface SceneEngine {
  gridMode: GridMode;
  gridSize: number;
  background: BackgroundKey;
  scale: ScaleReference | null;
  viewOnly: boolean;
  setGrid(mode: GridMode, size: number): void;
  setBackground(key: BackgroundKey): unknown;
  setViewOnly(on: boolean): void;
  loadSceneJSON(data: SceneData | string | null): Promise<void>;
  toSceneJSON(): SceneData;
  /** The same as `JSON.stringify(toSceneJSON())`, made more cheaply where the engine can. */
  toSceneText(): string;
  /** The same value again exactly when no edit since has left the scene changed. */
  sceneVersion(): unknown;
  /** A gesture or a text's editing is under way, not yet part of the scene. */
  gestureUnderWay(): boolean;
  resize(): void;
}

export interface SharedSceneLink { scene: SceneData | null; readonly: boolean; }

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

export interface SceneDeps<E extends SceneEngine> {
  engine: () => E | null;
  makeThumbnail: (engine: E) => string;
  showToast: (msg: string) => void;
  /** The link in the page address: its scene, the message of one refused, or null. */
  readShareLink?: () => Promise<SharedSceneLink | { refused: string } | null>;
  /** Drops the link from the page address once it has been read. */
  clearAddress?: () => void;
  now?: () => number;
  /** Only in the desktop program. */
  keeper?: SceneKeeper;
}

/** What the scene views and the status bar show. */
export interface SceneView {
  scenes: SceneSummary[];
  activeId: string;
  saveState: SaveState;
  homeOpen: boolean;
  readOnlyView: boolean;
  /** The scene on the canvas is in the list (so it is saved, and the home screen may close). */
  currentListed: boolean;
}

export const SAVE_DELAY_MS = 800;
export const AUTOSAVE_INTERVAL_MS = 30_000;
export const TEXT_NEARLY_FULL = 'Storage almost full — export to be safe.';
export const TEXT_SAVE_FAILED = 'Could not save — export to be safe.';
export const TEXT_LOAD_FAILED = 'Could not open the scene';
export const TEXT_CHANGED_ELSEWHERE = 'This scene was changed in another window';
export const TEXT_UNREADABLE_KEPT = 'Some stored scenes could not be read; a copy was kept';
export const TEXT_SCENES_RESTORED = 'Your scenes were restored from the last save on disk';
/** A save the shell could not write, and why: "Could not save — the disk is full". */
export const textKeepFailed = (reason: string | null) => (reason ? `Could not save — ${reason}` : TEXT_SAVE_FAILED);

const summary = (r: SceneRecord): SceneSummary => ({
  id: r.id, name: r.name, created: r.created, modified: r.modified, thumb: r.thumb,
});

const without = (list: SceneList, id: string) => list.filter((r) => r.id !== id);

/** The record first in the list (any older one of its id left out). */
const putFirst = (record: SceneRecord): SceneChange => (list) => [record, ...without(list, record.id)];

/** The record in place of its older self, the list newest first. */
const putSorted = (record: SceneRecord): SceneChange => (list) =>
  [record, ...without(list, record.id)].sort((a, b) => b.modified - a.modified);

/** The copy right after its original (first when the original is gone). */
const putAfter = (originalId: string, copy: SceneRecord): SceneChange => (list) => {
  const rest = without(list, copy.id);
  const at = rest.findIndex((r) => r.id === originalId);
  rest.splice(at + 1, 0, copy);
  return rest;
};

export class SceneController<E extends SceneEngine = SceneEngine> {
  currentId = newSceneId();
  currentName = 'Untitled scene';
  currentCreated: number;
  sceneRecords: SceneList = [];
  loadingScene = false;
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
  /** A failed load may have left a partial drawing: nothing is saved until a load succeeds. */
  private canvasUntrusted = false;
  private queue: Promise<unknown> = Promise.resolve();
  /** Counts the lists handed to the keeper; only the latest one's answer counts. */
  private keeps = 0;
  /** The keeper's last write failed: the next save or tick writes again, and the status stays unsaved. */
  private keepFailing = false;
  /** The edit count a save covered, to be called saved once the keeper has written it. */
  private savedOnKeep: number | null = null;
  private view: SceneView = {
    scenes: [], activeId: '', saveState: 'saved', homeOpen: false, readOnlyView: false, currentListed: false,
  };
  private watchers = new Set<() => void>();
  private deps: SceneDeps<E>;

  constructor(deps: SceneDeps<E>) {
    this.deps = deps;
    this.currentCreated = this.now();
  }

  // ---- view state -------------------------------------------------------

  getView = (): SceneView => this.view;

  subscribe = (w: () => void): (() => void) => {
    this.watchers.add(w);
    return () => { this.watchers.delete(w); };
  };

  private setView(patch: Partial<SceneView>): void {
    this.view = { ...this.view, ...patch, currentListed: this.isCurrentListed() };
    for (const w of this.watchers) w();
  }

  setHomeOpen(open: boolean): void { this.setView({ homeOpen: open }); }

  /** The current scene is in the stored list (so it may be saved and the home screen closed). */
  isCurrentListed(): boolean {
    return this.sceneRecords.some((r) => r.id === this.currentId);
  }

  private now(): number { return (this.deps.now ?? Date.now)(); }

  private engine(): E | null { return this.deps.engine(); }

  /** Runs scene operations one after another so two loads never interleave. */
  private serial<T>(op: () => Promise<T>): Promise<T> {
    const run = this.queue.then(op, op);
    this.queue = run.catch(() => undefined);
    return run;
  }

  // ---- list and saving --------------------------------------------------

  currentRecord(): SceneRecord {
    const e = this.engine()!;
    let thumb = '';
    try { thumb = this.deps.makeThumbnail(e); } catch { thumb = ''; }
    const record: SceneRecord = {
      id: this.currentId,
      name: this.currentName,
      created: this.currentCreated,
      modified: this.now(),
      scene: null,
      gridMode: e.gridMode,
      gridSize: e.gridSize,
      background: e.background,
      scale: e.scale,
      thumb,
    };
    // The scene's text comes from the engine's kept element texts; the record's stored text is
    // made from it, so a save never writes the whole scene out again.
    return withSceneText(record, e.toSceneText());
  }

  /** Replaces the list in memory and in storage; answers whether the write succeeded. */
  commitScenes(list: SceneList): boolean {
    return this.changeScenes(() => list);
  }

  /**
   * Applies one change to the list as stored now, with any change whose write failed
   * before, so a save never drops or rolls back another page's records. A failed
   * write leaves the scene unsaved; the next save or tick writes it again.
   */
  private changeScenes(change: SceneChange, onStored?: () => void): boolean {
    const changes = [...this.unwritten, change];
    this.replacedUnseen = false;
    const { list, ok } = writeSceneChanges(this.sceneRecords, changes);
    this.sceneRecords = list;
    if (ok) {
      this.unwritten = [];
      this.unwrittenSaves.clear();
      this.keepList(list);
      // A save of this page's may be written only now, with a later change.
      const current = this.find(this.currentId);
      if (current && current.revision === this.ownRevision) {
        this.knownVersion = this.ownRevision;
      }
      onStored?.();
    } else {
      // One message per run of failures: the status bar keeps showing the scene unsaved.
      if (this.unwritten.length === 0) {
        this.deps.showToast(isStorageNearlyFull() ? TEXT_NEARLY_FULL : TEXT_SAVE_FAILED);
      }
      this.unwritten = changes;
      this.dirty = true;
    }
    this.setView(ok ? { scenes: list.map(summary) } : { scenes: list.map(summary), saveState: 'saving' });
    return ok;
  }

  /** Hands the written list to the keeper; its failure is told once per run of failures. */
  private keepList(list: SceneList): void {
    const keeper = this.deps.keeper;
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
        if (this.savedOnKeep !== null && this.savedOnKeep === this.edits) this.setView({ saveState: 'saved' });
        this.savedOnKeep = null;
        return;
      }
      if (!this.keepFailing) this.deps.showToast(textKeepFailed(result.failed));
      this.keepFailing = true;
      this.dirty = true;
      this.savedOnKeep = null;
      this.setView({ saveState: 'saving' });
    });
  }

  /** Some change to the list is not yet in storage (its write failed; it is tried again). */
  hasUnwrittenChanges(): boolean {
    return this.unwritten.length > 0 || this.keepFailing;
  }

  /** Another page changed the stored list: show it, with this page's unwritten changes on top. */
  refreshFromStorage(): void {
    const stored = readStoredScenes();
    if (!stored) return;
    let list = this.unwritten.reduce((l, change) => change(l), stored);
    const mine = this.find(this.currentId);
    // The scene on this canvas stays listed (and saved) even when another page removed it.
    if (mine && !list.some((r) => r.id === mine.id)) list = [mine, ...list];
    this.sceneRecords = list;
    const current = this.find(this.currentId);
    if (current) this.currentName = current.name;
    this.setView({ scenes: list.map(summary) });
    this.followStoredScene();
  }

  /** Something of this page's own is not stored yet: an edit, a setting, a list change. */
  private hasUnsavedWork(e: E): boolean {
    return this.unwritten.length > 0 || e.sceneVersion() !== this.savedVersion || this.metaOf(e) !== this.savedMeta;
  }

  /**
   * Another page stored the scene on this canvas since this page loaded or stored it, and this
   * page has changed nothing since: a write from here would only put the older version back.
   */
  private behindStored(e: E): boolean {
    const stored = this.find(this.currentId);
    const known = this.knownVersion;
    return !!stored && known !== null && revisionOf(stored) !== known && !this.hasUnsavedWork(e);
  }

  /**
   * Shows the stored version of the scene when another page changed it and this page has
   * nothing of its own to save, so that edits made in turn in two pages all stay. A gesture
   * under way is left to end first; its change notification comes back here.
   */
  private followStoredScene(): void {
    const ready = () => {
      const e = this.engine();
      return this.savable(e) && this.behindStored(e) && !e.gestureUnderWay();
    };
    if (!ready()) return;
    void this.serial(async () => {
      const stored = this.find(this.currentId);
      if (!stored || !ready()) return;
      // This page's save was written over by a page that never saw it: what it drew is gone.
      const lost = this.knownIsOwn && !writtenOver(stored, this.knownVersion);
      if ((await this.loadOrTell(stored)) && lost) this.deps.showToast(TEXT_CHANGED_ELSEWHERE);
    });
  }

  private metaOf(e: SceneEngine): string {
    return JSON.stringify([e.gridMode, e.gridSize, e.background, e.scale]);
  }

  private savable(e: E | null): e is E {
    return !!e && !e.viewOnly && !this.loadingScene && !this.canvasUntrusted && this.isCurrentListed();
  }

  /** Answers whether a write was tried. */
  saveCurrentScene(): boolean {
    const e = this.engine();
    if (!this.savable(e) || this.behindStored(e)) return false;
    this.cancelWrite();
    this.writeRecord(this.currentRecord(), this.metaOf(e), e.sceneVersion(), this.edits);
    return true;
  }

  /**
   * Saves in two tasks: the record is built in this one, and written in the next, so that no
   * task of a save takes longer than the write itself. A save made in between writes instead.
   */
  saveSoon(): void {
    const e = this.engine();
    if (!this.savable(e) || this.behindStored(e)) return;
    this.cancelWrite();
    const record = this.currentRecord();
    const meta = this.metaOf(e);
    const version = e.sceneVersion();
    const edits = this.edits;
    this.writeTimer = setTimeout(() => {
      this.writeTimer = null;
      // A load or a mode change since the record was built: the record is no longer the canvas's.
      if (this.savable(this.engine()) && this.engine() === e && record.id === this.currentId) this.writeRecord(record, meta, version, edits);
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
      if (this.replacedUnseen) this.deps.showToast(TEXT_CHANGED_ELSEWHERE);
      this.savedVersion = version;
    });
    // A change made after the record was built is still to be saved (its timer runs).
    if (ok && edits === this.edits) {
      this.dirty = false;
      this.savedMeta = meta;
      // With a keeper, saved once the keeper has it on the disk.
      if (this.deps.keeper) this.savedOnKeep = edits;
      else this.setView({ saveState: 'saved' });
    }
  }

  scheduleSave(): void {
    this.dirty = true;
    this.edits++;
    this.setView({ saveState: 'saving' });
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
    const e = this.engine();
    if (!e) return;
    this.followStoredScene();
    const wrote = (this.dirty || this.metaOf(e) !== this.savedMeta) && this.saveCurrentScene();
    // List changes that failed to write are tried again even when the canvas cannot be saved.
    if (!wrote && (this.unwritten.length || this.keepFailing)) this.changeScenes((l) => l);
  }

  private cancelSaveTimer(): void {
    if (this.saveTimer !== null) clearTimeout(this.saveTimer);
    this.saveTimer = null;
  }

  private cancelWrite(): void {
    if (this.writeTimer !== null) clearTimeout(this.writeTimer);
    this.writeTimer = null;
  }

  private find(id: string): SceneRecord | undefined {
    return this.sceneRecords.find((r) => r.id === id);
  }

  private saveFirst(): void {
    if (this.isCurrentListed()) this.saveCurrentScene();
  }

  // ---- loading ----------------------------------------------------------

  /**
   * Puts a record on the canvas. A load the engine rejects leaves the previous
   * scene current (id, name, grid, background, scale) and answers false.
   */
  async loadRecord(record: SceneRecord): Promise<boolean> {
    const e = this.engine();
    if (!e) return false;
    this.cancelSaveTimer();
    this.cancelWrite();
    const prev = {
      id: this.currentId, name: this.currentName, created: this.currentCreated,
      gridMode: e.gridMode, gridSize: e.gridSize, background: e.background, scale: e.scale,
    };
    this.loadingScene = true;
    this.adoptIdentity(record);
    try {
      const mode = isGridMode(record.gridMode) ? record.gridMode : e.gridMode;
      const size = isGridSize(record.gridSize) ? record.gridSize : e.gridSize;
      e.gridMode = mode;
      e.gridSize = size;
      e.setBackground(isBackgroundKey(record.background) ? record.background : e.background);
      e.setGrid(mode, size);
      e.scale = isScaleReference(record.scale) ? record.scale : null;
      await e.loadSceneJSON(sceneTextOf(record) ?? record.scene ?? null);
    } catch {
      this.currentId = prev.id;
      this.currentName = prev.name;
      this.currentCreated = prev.created;
      e.gridMode = prev.gridMode;
      e.gridSize = prev.gridSize;
      if (e.background !== prev.background) e.setBackground(prev.background);
      e.setGrid(prev.gridMode, prev.gridSize);
      e.scale = prev.scale;
      await this.restoreCanvas(e);
      this.loadingScene = false;
      this.setView({});
      return false;
    }
    setActiveSceneId(record.id);
    this.loadingScene = false;
    this.canvasUntrusted = false;
    this.knownVersion = revisionOf(record);
    this.ownRevision = null;
    this.savedVersion = e.sceneVersion();
    this.dirty = false;
    this.savedMeta = this.metaOf(e);
    // A list the keeper could not write is still unsaved, whichever scene is shown.
    this.setView({ activeId: record.id, saveState: this.keepFailing ? 'saving' : 'saved' });
    return true;
  }

  /**
   * After a failed load the canvas may hold part of the new scene or nothing at all;
   * the scene left is drawn again from its record, and until that works no save may
   * write the canvas over it.
   */
  private async restoreCanvas(e: E): Promise<void> {
    this.canvasUntrusted = true;
    const left = this.find(this.currentId);
    if (!left) return;
    try {
      await e.loadSceneJSON(sceneTextOf(left) ?? left.scene ?? null);
      this.canvasUntrusted = false;
    } catch {
      // stays untrusted: the stored record is kept as it is
    }
  }

  /** A damaged name or time is never carried into the records this scene writes. */
  private adoptIdentity(record: SceneRecord): void {
    this.currentId = record.id;
    this.currentName = typeof record.name === 'string' ? record.name : 'Untitled scene';
    this.currentCreated = Number.isFinite(record.created) ? record.created : this.now();
  }

  private async loadOrTell(record: SceneRecord): Promise<boolean> {
    const ok = await this.loadRecord(record);
    if (!ok) this.deps.showToast(TEXT_LOAD_FAILED);
    return ok;
  }

  // ---- start-up ---------------------------------------------------------

  /** Mount step: read the list and choose the first scene; nothing is drawn yet. */
  begin(): void {
    this.sceneRecords = loadScenes();
    if (takeUnreadableNotice()) this.deps.showToast(TEXT_UNREADABLE_KEPT);
    this.setView({ scenes: this.sceneRecords.map(summary) });
    const active = getActiveSceneId();
    const first = this.sceneRecords.find((r) => r.id === active) ?? this.sceneRecords[0];
    if (!first) return;
    this.adoptIdentity(first);
    this.knownVersion = revisionOf(first);
    this.setView({ activeId: first.id });
    setActiveSceneId(first.id);
  }

  /**
   * Starts from the list the keeper found newest when the stored one differs (the web view's
   * storage lost, damaged or behind), and says once what the keeper found.
   */
  private async takeKeptScenes(): Promise<void> {
    const keeper = this.deps.keeper;
    if (!keeper) return;
    // No save may write over the stored list while the keeper's answer is on its way.
    this.loadingScene = true;
    let found: Awaited<ReturnType<SceneKeeper['take']>> = null;
    try {
      found = await keeper.take();
    } catch {
      found = null;
    }
    this.loadingScene = false;
    if (!found) return;
    let restored = false;
    if (found.scenes !== null && found.scenes !== storedScenesText() && this.isBehind(found.scenes)) {
      restored = restoreScenes(found.scenes);
      if (restored) this.begin();
    }
    if (found.notice) this.deps.showToast(found.notice);
    else if (restored) this.deps.showToast(TEXT_SCENES_RESTORED);
  }

  /** The list read at start is empty or older than the whole list `text` (never put back over a newer one). */
  private isBehind(text: string): boolean {
    let other: unknown;
    try { other = JSON.parse(text); } catch { return false; }
    if (!Array.isArray(other)) return false;
    const newest = (list: unknown[]) => list.reduce<number>((n, r) => {
      const m = (r as Partial<SceneRecord> | null)?.modified;
      return typeof m === 'number' && m > n ? m : n;
    }, -Infinity);
    return this.sceneRecords.length === 0 || newest(other) > newest(this.sceneRecords);
  }

  /** 50 ms after mount: a share link, the first scene, or the home screen. */
  startupLoad(): Promise<void> {
    return this.serial(async () => {
      await this.takeKeptScenes();
      const e = this.engine();
      if (!e) return;
      e.resize();
      const shared = this.deps.readShareLink ? await this.deps.readShareLink() : null;
      if (shared) {
        this.deps.clearAddress?.();
        if ('refused' in shared) this.deps.showToast(shared.refused);
        else if (await this.openSharedLink(e, shared)) return;
      }
      const first = this.find(this.currentId);
      if (!first) {
        this.setView({ homeOpen: true });
        return;
      }
      if (!(await this.loadRecord(first))) {
        // Never let autosave write the empty canvas over the scene that failed to load.
        this.currentId = newSceneId();
        this.currentName = 'Untitled scene';
        this.currentCreated = this.now();
        this.deps.showToast(TEXT_LOAD_FAILED);
        this.setView({ homeOpen: true, activeId: '' });
      }
    });
  }

  private async openSharedLink(e: E, shared: SharedSceneLink): Promise<boolean> {
    if (shared.readonly) {
      this.loadingScene = true;
      try {
        await e.loadSceneJSON(shared.scene);
      } catch {
        this.loadingScene = false;
        return false;
      }
      this.loadingScene = false;
      e.setViewOnly(true);
      this.setView({ readOnlyView: true });
      return true;
    }
    const now = this.now();
    const record: SceneRecord = {
      id: newSceneId(), name: 'Shared plotch', created: now, modified: now, scene: shared.scene,
      gridMode: e.gridMode, gridSize: e.gridSize, background: e.background, scale: null,
    };
    this.changeScenes(putFirst(record));
    if (await this.loadRecord(record)) return true;
    this.changeScenes((list) => without(list, record.id));
    return false;
  }

  // ---- scene operations -------------------------------------------------

  switchScene(id: string): Promise<void> {
    return this.serial(async () => {
      if (id === this.currentId) return;
      this.saveFirst();
      const record = this.find(id);
      if (record) await this.loadOrTell(record);
    });
  }

  newScene(): Promise<void> {
    return this.serial(() => this.newSceneNow());
  }

  private async newSceneNow(): Promise<void> {
    this.saveFirst();
    const e = this.engine();
    if (!e) return;
    const now = this.now();
    const record: SceneRecord = {
      id: newSceneId(),
      name: `Untitled scene ${this.sceneRecords.length + 1}`,
      created: now,
      modified: now,
      scene: null,
      gridMode: e.gridMode,
      gridSize: e.gridSize,
      background: e.background,
      scale: null,
    };
    this.changeScenes(putFirst(record));
    if (await this.loadOrTell(record)) this.deps.showToast('New scene');
  }

  /** Inserts a copy right after its original; answers the copy, or null when id is unknown. */
  private insertCopy(id: string): SceneRecord | null {
    this.saveFirst();
    const at = this.sceneRecords.findIndex((r) => r.id === id);
    if (at < 0) return null;
    const original = this.sceneRecords[at];
    const now = this.now();
    const copy: SceneRecord = {
      ...withoutSaveMembers(original), id: newSceneId(), name: `Copy of ${original.name}`, created: now, modified: now,
    };
    this.changeScenes(putAfter(id, copy));
    return copy;
  }

  duplicateScene(id: string): Promise<void> {
    return this.serial(async () => {
      const copy = this.insertCopy(id);
      if (copy && (await this.loadOrTell(copy))) this.deps.showToast('Scene duplicated');
    });
  }

  duplicateSceneFromHome(id: string): Promise<void> {
    return this.serial(async () => {
      if (this.insertCopy(id)) this.deps.showToast('Scene duplicated');
    });
  }

  renameScene(id: string, text: string): void {
    const name = text.trim() || 'Untitled scene';
    if (id === this.currentId) this.currentName = name;
    if (!this.find(id)) return;
    this.changeScenes((list) => list.map((r) => (r.id === id ? { ...r, name } : r)));
  }

  deleteScene(id: string): Promise<void> {
    return this.serial(async () => {
      if (this.sceneRecords.length <= 1) return;
      const at = this.sceneRecords.findIndex((r) => r.id === id);
      if (at < 0) return;
      const wasCurrent = id === this.currentId;
      if (!wasCurrent) this.saveFirst();
      this.changeScenes((list) => without(list, id));
      const list = this.sceneRecords;
      if (wasCurrent && list.length) await this.loadOrTell(list[Math.min(list.length - 1, Math.max(0, at - 1))]);
      this.deps.showToast('Scene deleted');
    });
  }

  private leaveReadOnly(): void {
    this.engine()?.setViewOnly(false);
    this.setView({ readOnlyView: false });
  }

  openSceneFromHome(id: string): Promise<void> {
    return this.serial(async () => {
      this.saveFirst();
      const record = this.find(id);
      if (!record) {
        this.deps.showToast('Scene not found');
        return;
      }
      const wasReadOnly = this.view.readOnlyView;
      this.leaveReadOnly();
      if (await this.loadOrTell(record)) this.setView({ homeOpen: false });
      else if (wasReadOnly) this.restoreReadOnly();
    });
  }

  newSceneFromHome(): Promise<void> {
    return this.serial(async () => {
      this.leaveReadOnly();
      await this.newSceneNow();
      this.setView({ homeOpen: false });
    });
  }

  private restoreReadOnly(): void {
    this.engine()?.setViewOnly(true);
    this.setView({ readOnlyView: true });
  }

  goHome(): void {
    const e = this.engine();
    if (e && !e.viewOnly) this.setView({ homeOpen: true });
  }

  /**
   * Imports a record made from a document: saved-first, loaded, then listed first.
   * Answers false (and changes nothing but the save of the scene left) when the load fails.
   */
  importRecord(record: SceneRecord): Promise<boolean> {
    return this.serial(async () => {
      if (!this.engine()) return false;
      this.saveFirst();
      const wasReadOnly = this.view.readOnlyView;
      this.leaveReadOnly();
      if (!(await this.loadRecord(record))) {
        if (wasReadOnly) this.restoreReadOnly();
        return false;
      }
      this.changeScenes(putFirst(record));
      this.setView({ homeOpen: false });
      return true;
    });
  }

  /** Waits until every queued operation (such as the start-up load) has finished. */
  idle(): Promise<void> {
    return this.queue.then(() => undefined);
  }
}
