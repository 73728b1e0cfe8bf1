// The scene state of the editor: which scene is on the canvas, the in-memory list, its loads and
// the start-up. The saves (sceneSaving.ts), the list operations (sceneListOps.ts), the home screen
// and the read-only view (homeAndReadOnly.ts) and the shell's copy of the list (keptScenes.ts) run
// through its steps (`ControllerSteps`). Plain object; the App renders its view.
import type { BackgroundKey, GridMode, ScaleReference, SceneData } from '../engine/core/types';
import { newSceneId } from './ids';
import { revisionOf } from './revisions';
import {
  getActiveSceneId, loadScenes, readStoredScenes, sceneTextOf, setActiveSceneId, takeUnreadableNotice,
  withSceneText, type SceneChange,
} from './store';
import { summary } from './listChanges';
import { takeKeptScenes, type SceneKeeper } from './keptScenes';
import { SceneSaving } from './sceneSaving';
import * as listOps from './sceneListOps';
import * as home from './homeAndReadOnly';
import { TEXT_LOAD_FAILED, TEXT_UNREADABLE_KEPT } from './sceneMessages';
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

export const AUTOSAVE_INTERVAL_MS = 30_000;

/** What the saves, the scene operations and the home screen (sceneSaving.ts, sceneListOps.ts, homeAndReadOnly.ts) do through the controller. */
export interface ControllerSteps<E extends SceneEngine> {
  deps: SceneDeps<E>;
  engine(): E | null;
  records(): SceneList;
  find(id: string): SceneRecord | undefined;
  currentId(): string;
  /** Names the scene on the canvas (its record is renamed apart). */
  renameCurrent(name: string): void;
  now(): number;
  /** Runs scene operations one after another so two loads never interleave. */
  serial<T>(op: () => Promise<T>): Promise<T>;
  /** Saves the scene on the canvas first, when it is listed. */
  saveFirst(): void;
  changeScenes(change: SceneChange): boolean;
  loadRecord(record: SceneRecord): Promise<boolean>;
  loadOrTell(record: SceneRecord): Promise<boolean>;
  setView(patch: Partial<SceneView>): void;
  view(): SceneView;
  setRecords(list: SceneList): void;
  /** Marks a load under way (no save may write meanwhile), or its end. */
  setLoading(on: boolean): void;
  /** Reads the list again and chooses the first scene (see `begin`). */
  begin(): void;
  /** The canvas may be saved: an engine not in view-only mode, no load under way, a listed scene. */
  savable(e: E | null): e is E;
  currentRecord(): SceneRecord;
}

export class SceneController<E extends SceneEngine = SceneEngine> {
  currentId = newSceneId();
  currentName = 'Untitled scene';
  currentCreated: number;
  sceneRecords: SceneList = [];
  loadingScene = false;
  /** A failed load may have left a partial drawing: nothing is saved until a load succeeds. */
  private canvasUntrusted = false;
  private queue: Promise<unknown> = Promise.resolve();
  private view: SceneView = {
    scenes: [], activeId: '', saveState: 'saved', homeOpen: false, readOnlyView: false, currentListed: false,
  };
  private watchers = new Set<() => void>();
  private deps: SceneDeps<E>;
  /** The saves of the scene on the canvas and the conflicts over the stored list. */
  private saving: SceneSaving<E>;
  /** What the saves, the scene operations and the home screen use of this controller. */
  private steps: ControllerSteps<E>;

  constructor(deps: SceneDeps<E>) {
    this.deps = deps;
    this.currentCreated = this.now();
    this.steps = {
      deps,
      engine: () => this.engine(),
      records: () => this.sceneRecords,
      find: (id) => this.find(id),
      currentId: () => this.currentId,
      renameCurrent: (name) => { this.currentName = name; },
      now: () => this.now(),
      serial: <T>(op: () => Promise<T>) => this.serial(op),
      saveFirst: () => this.saveFirst(),
      changeScenes: (change) => this.changeScenes(change),
      loadRecord: (record) => this.loadRecord(record),
      loadOrTell: (record) => this.loadOrTell(record),
      setView: (patch) => this.setView(patch),
      view: () => this.view,
      setRecords: (list) => { this.sceneRecords = list; },
      setLoading: (on) => { this.loadingScene = on; },
      begin: () => this.begin(),
      savable: (e): e is E => this.savable(e),
      currentRecord: () => this.currentRecord(),
    };
    this.saving = new SceneSaving<E>(this.steps);
  }

  /** The save waiting for its delay, if any. */
  get saveTimer(): ReturnType<typeof setTimeout> | null {
    return this.saving.saveTimer;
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

  // ---- the list and its saves (sceneSaving.ts) ----------------------------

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

  private changeScenes(change: SceneChange): boolean {
    return this.saving.changeScenes(change);
  }

  /** Some change to the list is not yet in storage (its write failed; it is tried again). */
  hasUnwrittenChanges(): boolean {
    return this.saving.hasUnwrittenChanges();
  }

  /** Another page changed the stored list: show it, with this page's unwritten changes on top. */
  refreshFromStorage(): void {
    const stored = readStoredScenes();
    if (!stored) return;
    let list = this.saving.withUnwritten(stored);
    const mine = this.find(this.currentId);
    // The scene on this canvas stays listed (and saved) even when another page removed it.
    if (mine && !list.some((r) => r.id === mine.id)) list = [mine, ...list];
    this.sceneRecords = list;
    const current = this.find(this.currentId);
    if (current) this.currentName = current.name;
    this.setView({ scenes: list.map(summary) });
    this.saving.followStoredScene();
  }

  private savable(e: E | null): e is E {
    return !!e && !e.viewOnly && !this.loadingScene && !this.canvasUntrusted && this.isCurrentListed();
  }

  /** Answers whether a write was tried. */
  saveCurrentScene(): boolean {
    return this.saving.saveCurrentScene();
  }

  /**
   * Saves in two tasks: the record is built in this one, and written in the next, so that no
   * task of a save takes longer than the write itself. A save made in between writes instead.
   */
  saveSoon(): void {
    this.saving.saveSoon();
  }

  scheduleSave(): void {
    this.saving.scheduleSave();
  }

  /** Writes a save that is still waiting for its timer or its write, for a page that is going away. */
  flushPendingSave(): void {
    this.saving.flushPendingSave();
  }

  /** The 30 s save: writes only when the drawing or its settings changed since the last write. */
  autosaveTick(): void {
    this.saving.autosaveTick();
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
    this.saving.cancelPending();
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
    this.saving.noteLoaded(record, e);
    // A list the keeper could not write is still unsaved, whichever scene is shown.
    this.setView({ activeId: record.id, saveState: this.saving.keepFailing ? 'saving' : 'saved' });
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
    this.saving.noteKnown(revisionOf(first));
    this.setView({ activeId: first.id });
    setActiveSceneId(first.id);
  }

  /** 50 ms after mount: a share link, the first scene, or the home screen. */
  startupLoad(): Promise<void> {
    return this.serial(async () => {
      await takeKeptScenes(this.steps);
      const e = this.engine();
      if (!e) return;
      e.resize();
      const shared = this.deps.readShareLink ? await this.deps.readShareLink() : null;
      if (shared) {
        this.deps.clearAddress?.();
        if ('refused' in shared) this.deps.showToast(shared.refused);
        else if (await home.openSharedLink(this.steps, e, shared)) return;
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

  // ---- scene operations (sceneListOps.ts) and the home screen (homeAndReadOnly.ts) ----------

  switchScene(id: string): Promise<void> { return listOps.switchScene(this.steps, id); }

  newScene(): Promise<void> { return listOps.newScene(this.steps); }

  duplicateScene(id: string): Promise<void> { return listOps.duplicateScene(this.steps, id); }

  duplicateSceneFromHome(id: string): Promise<void> { return home.duplicateSceneFromHome(this.steps, id); }

  renameScene(id: string, text: string): void { listOps.renameScene(this.steps, id, text); }

  deleteScene(id: string): Promise<void> { return listOps.deleteScene(this.steps, id); }

  openSceneFromHome(id: string): Promise<void> { return home.openSceneFromHome(this.steps, id); }

  newSceneFromHome(): Promise<void> { return home.newSceneFromHome(this.steps); }

  goHome(): void { home.goHome(this.steps); }

  /**
   * Imports a record made from a document: saved-first, loaded, then listed first.
   * Answers false (and changes nothing but the save of the scene left) when the load fails.
   */
  importRecord(record: SceneRecord): Promise<boolean> { return home.importRecord(this.steps, record); }

  /** Waits until every queued operation (such as the start-up load) has finished. */
  idle(): Promise<void> {
    return this.queue.then(() => undefined);
  }
}