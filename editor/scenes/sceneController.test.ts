import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { brokenScene, FakeEngine, sceneOf } from './fakeEngine';
import { SceneController, type SharedSceneLink } from './sceneController';
import {
  TEXT_CHANGED_ELSEWHERE, TEXT_LOAD_FAILED, TEXT_NEARLY_FULL, TEXT_SAVE_FAILED, TEXT_SCENES_RESTORED, TEXT_UNREADABLE_KEPT,
} from './sceneMessages';
import type { SceneKeeper } from './keptScenes';
import { getActiveSceneId, storageKeys } from './store';
import { installMemoryStorage, type MemoryStorage } from './testStorage';
import type { SceneRecord } from './types';

/** From a change to its write: the delay, then the task after the one that builds the record. */
const SAVED_AFTER = 801;

let ls: MemoryStorage;
let engine: FakeEngine;
let toasts: string[];
let clock: number;

const rec = (id: string, name: string, modified: number, scene = sceneOf(id)): SceneRecord => ({
  id, name, created: 1, modified, scene, gridMode: 'line', gridSize: 20, background: 'white', scale: null,
});

function make(opts: { share?: SharedSceneLink | { refused: string } | null; engine?: FakeEngine | null; keeper?: SceneKeeper } = {}) {
  const e = opts.engine === undefined ? engine : opts.engine;
  return new SceneController<FakeEngine>({
    ...(opts.keeper ? { keeper: opts.keeper } : {}),
    engine: () => e,
    makeThumbnail: () => 'data:image/png;base64,AAAA',
    showToast: (m) => toasts.push(m),
    readShareLink: async () => opts.share ?? null,
    clearAddress: () => toasts.push('<address cleared>'),
    now: () => clock,
  });
}

function store(...records: SceneRecord[]) {
  ls.setItem(storageKeys.scenes, JSON.stringify(records));
}

const stored = (): SceneRecord[] => JSON.parse(ls.getItem(storageKeys.scenes) ?? 'null');

async function started(c: SceneController<FakeEngine>) {
  c.begin();
  await c.startupLoad();
  return c;
}

beforeEach(() => {
  vi.useFakeTimers();
  ls = installMemoryStorage();
  engine = new FakeEngine();
  toasts = [];
  clock = 1000;
});
afterEach(() => vi.useRealTimers());

describe('start-up', () => {
  it('opens the home screen and writes nothing when the store is empty', async () => {
    const c = await started(make());
    expect(c.getView().homeOpen).toBe(true);
    c.scheduleSave();
    vi.advanceTimersByTime(40_000);
    c.autosaveTick();
    expect(ls.writes).toEqual([]);
  });

  it('opens the active scene with its grid and background', async () => {
    store(rec('a', 'A', 5), rec('b', 'B', 4));
    ls.setItem(storageKeys.activeScene, 'b');
    const c = await started(make());
    expect(engine.names()).toEqual(['b']);
    expect([engine.gridMode, engine.gridSize, engine.background]).toEqual(['line', 20, 'white']);
    expect(c.getView()).toMatchObject({ activeId: 'b', saveState: 'saved', homeOpen: false });
  });

  it('opens the first scene when the stored active id names none, and stores its id', async () => {
    store(rec('a', 'A', 5), rec('b', 'B', 4));
    ls.setItem(storageKeys.activeScene, 'gone');
    await started(make());
    expect(engine.names()).toEqual(['a']);
    expect(getActiveSceneId()).toBe('a');
  });

  it('never saves the empty canvas over a first scene that fails to load', async () => {
    store({ ...rec('a', 'A', 5), scene: brokenScene() });
    const c = await started(make());
    expect(c.loadingScene).toBe(false);
    expect(c.getView().homeOpen).toBe(true);
    expect(toasts).toContain(TEXT_LOAD_FAILED);
    c.scheduleSave();
    vi.advanceTimersByTime(900);
    expect(stored()[0].scene).toEqual(brokenScene());
  });

  it('shows a read-only link without touching the store', async () => {
    store(rec('a', 'A', 5));
    const c = await started(make({ share: { scene: sceneOf('shared'), readonly: true } }));
    expect(engine.names()).toEqual(['shared']);
    expect(engine.viewOnly).toBe(true);
    expect(c.getView().readOnlyView).toBe(true);
    expect(toasts).toEqual(['<address cleared>']);
    const before = ls.getItem(storageKeys.scenes);
    c.scheduleSave();
    vi.advanceTimersByTime(31_000);
    c.autosaveTick();
    expect(ls.getItem(storageKeys.scenes)).toBe(before);
  });

  it('stores an editable link as a new first scene named "Shared plotch"', async () => {
    store(rec('a', 'A', 5), rec('b', 'B', 4), rec('c', 'C', 3));
    const c = await started(make({ share: { scene: sceneOf('shared'), readonly: false } }));
    expect(stored().map((r) => r.name)).toEqual(['Shared plotch', 'A', 'B', 'C']);
    expect(stored()[0]).not.toHaveProperty('thumb');
    expect(c.getView().activeId).toBe(stored()[0].id);
    expect(engine.names()).toEqual(['shared']);
  });

  it('falls back to the normal start when a shared scene cannot be loaded', async () => {
    store(rec('a', 'A', 5));
    const c = await started(make({ share: { scene: brokenScene(), readonly: false } }));
    expect(stored().map((r) => r.id)).toEqual(['a']);
    expect(engine.names()).toEqual(['a']);
    expect(c.loadingScene).toBe(false);
  });

  it('says why a link it refuses is not opened, and starts as without one', async () => {
    store(rec('a', 'A', 5));
    const before = ls.getItem(storageKeys.scenes);
    const c = await started(make({ share: { refused: 'Too many' } }));
    expect(toasts).toEqual(['<address cleared>', 'Too many']);
    expect(engine.names()).toEqual(['a']);
    expect(c.getView().readOnlyView).toBe(false);
    expect(ls.getItem(storageKeys.scenes)).toBe(before);
  });
});

describe('autosave', () => {
  it('turns a burst of changes into one write 800 ms after the last', async () => {
    store(rec('a', 'A', 5));
    const c = await started(make());
    ls.writes = [];
    for (let i = 0; i < 3; i++) {
      engine.draw(`x${i}`);
      c.scheduleSave();
      expect(c.getView().saveState).toBe('saving');
      vi.advanceTimersByTime(300);
    }
    expect(ls.writes).toEqual([]);
    vi.advanceTimersByTime(499);
    expect(ls.writes).toEqual([]);
    // The record is built when the delay ends, and written in the task after.
    vi.advanceTimersByTime(1);
    expect(ls.writes).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(ls.writes).toEqual([storageKeys.scenes]);
    expect(c.getView().saveState).toBe('saved');
    expect(stored()[0]).toMatchObject({ id: 'a', thumb: 'data:image/png;base64,AAAA' });
    expect(Object.keys(stored()[0])).toEqual(
      ['id', 'name', 'created', 'modified', 'scene', 'gridMode', 'gridSize', 'background', 'scale', 'thumb',
        'revision', 'replaced']);
  });

  it('sorts the list newest first on every write', async () => {
    store(rec('a', 'A', 5), rec('b', 'B', 9));
    ls.setItem(storageKeys.activeScene, 'a');
    const c = await started(make());
    clock = 50;
    c.scheduleSave();
    vi.advanceTimersByTime(SAVED_AFTER);
    expect(stored().map((r) => [r.id, r.modified])).toEqual([['a', 50], ['b', 9]]);
  });

  it('writes on the 30 s tick only when something changed', async () => {
    store(rec('a', 'A', 5));
    const c = await started(make());
    ls.writes = [];
    c.autosaveTick();
    expect(ls.writes).toEqual([]);
    engine.setGrid('off', 20); // grid changes notify nobody but must still reach the record
    clock = 2000;
    c.autosaveTick();
    expect(stored()[0]).toMatchObject({ gridMode: 'off', modified: 2000 });
    clock = 3000;
    c.autosaveTick();
    expect(stored()[0].modified).toBe(2000);
  });

  it.each([
    ['nearly full', 'x'.repeat(2_300_000), TEXT_NEARLY_FULL],
    ['not nearly full', '', TEXT_SAVE_FAILED],
  ])('never shows a failed write as saved (%s)', async (_l, filler, message) => {
    store(rec('a', 'A', 5));
    const c = await started(make());
    if (filler) ls.setItem(storageKeys.lastOpen, filler);
    ls.failWrites = true;
    c.scheduleSave();
    vi.advanceTimersByTime(SAVED_AFTER);
    expect(c.getView().saveState).toBe('saving');
    expect(toasts).toEqual([message]);
    ls.failWrites = false;
    c.autosaveTick();
    expect(c.getView().saveState).toBe('saved');
  });

  it('writes a pending save at once when the page goes away, and nothing when none is pending', async () => {
    store(rec('a', 'A', 5));
    const c = await started(make());
    ls.writes = [];
    c.flushPendingSave();
    expect(ls.writes).toEqual([]);
    engine.draw('late');
    c.scheduleSave();
    c.flushPendingSave();
    expect(stored()[0].scene!.objects).toHaveLength(2);
    vi.advanceTimersByTime(1000);
    expect(ls.writes).toEqual([storageKeys.scenes]);
  });

  describe('between the record and its write', () => {
    // The record is built when the delay ends (800 ms); the write follows in the next task.
    async function built() {
      store(rec('a', 'A', 5), rec('b', 'B', 4));
      ls.setItem(storageKeys.activeScene, 'a');
      const c = await started(make());
      engine.draw('first');
      c.scheduleSave();
      vi.advanceTimersByTime(800);
      ls.writes = [];
      return c;
    }
    const names = (id: string) => stored().find((r) => r.id === id)!.scene!.objects.map((o) => o.qpId);

    it('an edit lets the record be written, keeps the scene unsaved and is written after its own delay', async () => {
      const c = await built();
      engine.draw('second');
      c.scheduleSave();
      vi.advanceTimersByTime(1);
      expect(names('a')).toEqual(['a', 'first']);
      expect(c.getView().saveState).toBe('saving');
      vi.advanceTimersByTime(SAVED_AFTER);
      expect(names('a')).toEqual(['a', 'first', 'second']);
      expect(c.getView().saveState).toBe('saved');
      expect(ls.writes).toEqual([storageKeys.scenes, storageKeys.scenes]);
    });

    it('a page going away writes the newest record once', async () => {
      const c = await built();
      engine.draw('second');
      c.flushPendingSave();
      vi.advanceTimersByTime(SAVED_AFTER);
      expect(names('a')).toEqual(['a', 'first', 'second']);
      expect(ls.writes).toEqual([storageKeys.scenes]);
    });

    it('a switch writes the scene left once and never the built record over the scene opened', async () => {
      const c = await built();
      await c.switchScene('b');
      vi.advanceTimersByTime(SAVED_AFTER);
      expect(names('a')).toEqual(['a', 'first']);
      expect(names('b')).toEqual(['b']);
      expect(ls.writes.filter((k) => k === storageKeys.scenes)).toHaveLength(1);
    });

    it('a refused write keeps the record unsaved until the tick writes it', async () => {
      const c = await built();
      ls.failWrites = true;
      vi.advanceTimersByTime(1);
      expect(stored().find((r) => r.id === 'a')!.modified).toBe(5);
      expect(c.getView().saveState).toBe('saving');
      ls.failWrites = false;
      c.autosaveTick();
      expect(names('a')).toEqual(['a', 'first']);
      expect(c.getView().saveState).toBe('saved');
    });
  });

  it('saves nothing while a load runs', async () => {
    store(rec('a', 'A', 5), rec('b', 'B', 4));
    const c = await started(make());
    engine.holdLoads = true;
    const switching = c.switchScene('b');
    await vi.advanceTimersByTimeAsync(0);
    ls.writes = [];
    c.scheduleSave();
    vi.advanceTimersByTime(31_000);
    c.autosaveTick();
    expect(ls.writes).toEqual([]);
    engine.release();
    await switching;
    expect(engine.names()).toEqual(['b']);
  });
});

describe('scene operations', () => {
  async function three() {
    store(rec('a', 'A', 5), rec('b', 'B', 4), rec('c', 'C', 3));
    return started(make());
  }

  it('switching saves the scene left first, then loads the other', async () => {
    const c = await three();
    engine.draw('edit');
    c.scheduleSave();
    await c.switchScene('b');
    expect(stored().find((r) => r.id === 'a')!.scene!.objects.map((o) => o.qpId)).toEqual(['a', 'edit']);
    expect(engine.names()).toEqual(['b']);
    expect(getActiveSceneId()).toBe('b');
    vi.advanceTimersByTime(1000); // the pending timer was cancelled: b is not rewritten with a's edit
    expect(stored().find((r) => r.id === 'b')!.scene!.objects.map((o) => o.qpId)).toEqual(['b']);
  });

  it('switching to the scene on the canvas does nothing', async () => {
    const c = await three();
    ls.writes = [];
    const loads = engine.loads;
    await c.switchScene('a');
    expect([ls.writes, engine.loads]).toEqual([[], loads]);
  });

  it('a failed switch keeps the scene left current, with its settings, and autosave alive', async () => {
    // Every setting of the failing record differs from the current one, so none can survive by chance.
    store(
      { ...rec('a', 'A', 5), scale: { rx: 2, ry: 3 } },
      { ...rec('b', 'B', 4), scene: brokenScene(), gridMode: 'dot', gridSize: 40, background: 'blueprint', scale: { rx: 7, ry: 9 } },
    );
    const c = await started(make());
    await c.switchScene('b');
    expect([c.currentId, c.loadingScene]).toEqual(['a', false]);
    expect({ grid: [engine.gridMode, engine.gridSize], shown: engine.shownGrid, background: engine.background, scale: engine.scale })
      .toEqual({ grid: ['line', 20], shown: ['line', 20], background: 'white', scale: { rx: 2, ry: 3 } });
    expect(toasts).toEqual([TEXT_LOAD_FAILED]);
    engine.draw('later');
    c.scheduleSave();
    vi.advanceTimersByTime(SAVED_AFTER);
    expect(stored().find((r) => r.id === 'a')!.scene!.objects).toHaveLength(2);
    expect(stored().find((r) => r.id === 'b')!.scene).toEqual(brokenScene());
  });

  it('never writes a damaged name or creation time back', async () => {
    store({ ...rec('a', 'A', 5), name: 7 as unknown as string, created: 'x' as unknown as number });
    const c = await started(make());
    c.scheduleSave();
    vi.advanceTimersByTime(SAVED_AFTER);
    expect(stored()[0]).toMatchObject({ id: 'a', name: 'Untitled scene', created: 1000 });
  });

  it('numbers a new scene by the list length, even when that name exists', async () => {
    const c = await three();
    await c.deleteScene('b');
    await c.newScene();
    expect(stored()[0]).toMatchObject({ name: 'Untitled scene 3', scene: null, gridMode: 'line' });
    expect(toasts).toEqual(['Scene deleted', 'New scene']);
    expect(engine.content).toBeNull();
  });

  it('new scene saves the current edit first', async () => {
    const c = await three();
    engine.draw('edit');
    c.scheduleSave();
    await c.newScene();
    expect(stored().find((r) => r.id === 'a')!.scene!.objects).toHaveLength(2);
  });

  it('duplicate puts the copy after its original and opens it; any scene saves the current first', async () => {
    const c = await three();
    engine.draw('edit');
    c.scheduleSave();
    await c.duplicateScene('b');
    const list = c.sceneRecords;
    const at = list.findIndex((r) => r.id === 'b');
    expect(list[at + 1]).toMatchObject({ name: 'Copy of B', gridSize: 20, scene: sceneOf('b') });
    expect(c.currentId).toBe(list[at + 1].id);
    expect(list.find((r) => r.id === 'a')!.scene!.objects).toHaveLength(2);
    expect(toasts).toEqual(['Scene duplicated']);
    // A copy of a saved scene is a record of its own, not one of the original's saves.
    await c.duplicateScene('a');
    expect(stored().find((r) => r.id === 'a')!.revision).toEqual(expect.any(String));
    expect(Object.keys(c.sceneRecords.find((r) => r.name === 'Copy of A')!)).not.toContain('revision');
  });

  it('duplicating from home leaves the current scene on the canvas and the home screen open', async () => {
    const c = await three();
    c.goHome();
    await c.duplicateSceneFromHome('c');
    expect(c.currentId).toBe('a');
    expect(c.getView().homeOpen).toBe(true);
    expect(c.sceneRecords.map((r) => r.name)).toEqual(['A', 'B', 'C', 'Copy of C']);
  });

  it('renaming trims, defaults blank names and keeps place and time', async () => {
    const c = await three();
    c.renameScene('b', '   ');
    c.renameScene('a', '  Plan  ');
    expect(stored().map((r) => [r.name, r.modified])).toEqual([['Plan', 5], ['Untitled scene', 4], ['C', 3]]);
    expect(c.currentName).toBe('Plan');
  });

  it.each([
    ['the first', 'a', 'b'],
    ['the last', 'c', 'b'],
  ])('deleting the current scene at %s position loads its neighbour', async (_l, current, expected) => {
    store(rec('a', 'A', 5), rec('b', 'B', 4), rec('c', 'C', 3));
    ls.setItem(storageKeys.activeScene, current);
    const c = await started(make());
    await c.deleteScene(current);
    expect(c.currentId).toBe(expected);
    expect(engine.names()).toEqual([expected]);
  });

  it('refuses to delete the only scene', async () => {
    store(rec('a', 'A', 5));
    const c = await started(make());
    await c.deleteScene('a');
    expect([stored().length, toasts]).toEqual([1, []]);
  });

  it('opening from home leaves the read-only view and closes home; unknown ids say so', async () => {
    store(rec('a', 'A', 5));
    const c = await started(make({ share: { scene: sceneOf('s'), readonly: true } }));
    await c.openSceneFromHome('zz');
    expect(toasts).toContain('Scene not found');
    c.setHomeOpen(true);
    await c.openSceneFromHome('a');
    expect(engine.viewOnly).toBe(false);
    expect(c.getView()).toMatchObject({ readOnlyView: false, homeOpen: false, activeId: 'a' });
    expect(engine.names()).toEqual(['a']);
  });

  it('goHome does nothing in the read-only view', async () => {
    const c = await started(make({ share: { scene: null, readonly: true } }));
    c.setHomeOpen(false);
    c.goHome();
    expect(c.getView().homeOpen).toBe(false);
  });

  it('does not interleave two loads: the later waits for the earlier', async () => {
    const c = await three();
    engine.holdLoads = true;
    const first = c.switchScene('b');
    const second = c.switchScene('c');
    await vi.advanceTimersByTimeAsync(0);
    expect(engine.loads).toBe(2); // the start-up load and b; c waits
    engine.release();
    await vi.advanceTimersByTimeAsync(0);
    engine.release();
    await Promise.all([first, second]);
    expect([c.currentId, engine.names()]).toEqual(['c', ['c']]);
  });
});

describe('failed loads and writes', () => {
  it('a load that fails half-way draws the scene left again and never saves over it', async () => {
    store(rec('a', 'A', 5), rec('b', 'B', 4));
    const c = await started(make());
    engine.failLoads = 1;
    expect(await c.importRecord(rec('new', 'New', 6, sceneOf('n1', 'n2')))).toBe(false);
    expect([c.currentId, engine.names()]).toEqual(['a', ['a']]);
    vi.advanceTimersByTime(31_000);
    c.autosaveTick();
    c.saveCurrentScene();
    expect(stored().map((r) => [r.id, r.scene?.objects.length])).toEqual([['a', 1], ['b', 1]]);
  });

  it('writes nothing while the scene left cannot be drawn again, until a load succeeds', async () => {
    store(rec('a', 'A', 5), rec('b', 'B', 4));
    const c = await started(make());
    engine.failLoads = 2;
    await c.switchScene('b');
    const before = ls.getItem(storageKeys.scenes);
    expect(engine.names()).toEqual([]);
    engine.draw('stray');
    c.scheduleSave();
    vi.advanceTimersByTime(31_000);
    c.autosaveTick();
    expect(JSON.parse(ls.getItem(storageKeys.scenes)!)).toEqual(JSON.parse(before!));
    await c.switchScene('b');
    engine.draw('kept');
    c.scheduleSave();
    vi.advanceTimersByTime(SAVED_AFTER);
    expect(stored().find((r) => r.id === 'b')!.scene!.objects).toHaveLength(2);
    expect(stored().find((r) => r.id === 'a')!.scene!.objects).toHaveLength(1);
  });

  it('a refused write stays unsaved, is tried again, and shows saved only once written', async () => {
    store(rec('a', 'A', 5));
    const c = await started(make());
    ls.failWrites = true;
    expect(await c.importRecord(rec('imp', 'Imported', 6))).toBe(true);
    expect(toasts).toEqual([TEXT_SAVE_FAILED]);
    expect(c.getView().saveState).toBe('saving');
    engine.draw('x');
    c.scheduleSave();
    vi.advanceTimersByTime(SAVED_AFTER);
    expect([c.getView().saveState, toasts.length]).toEqual(['saving', 1]);
    ls.failWrites = false;
    vi.advanceTimersByTime(30_000);
    c.autosaveTick();
    expect(c.getView().saveState).toBe('saved');
    expect(stored().map((r) => r.id)).toEqual(['imp', 'a']);
    expect(stored()[0].scene!.objects).toHaveLength(2);
  });

  // Refused writes leave saves of this page's own waiting in the list; none of them is another page's.
  it.each([
    ['saved again while refused', async (c: SceneController<FakeEngine>) => {
      engine.draw('again');
      c.scheduleSave();
      await vi.advanceTimersByTimeAsync(SAVED_AFTER);
    }],
    ['left for another scene and back', async (c: SceneController<FakeEngine>) => {
      await c.switchScene('b');
      await c.switchScene('a');
    }],
    ['left for a new scene and back', async (c: SceneController<FakeEngine>) => {
      await c.newScene();
      await c.switchScene('a');
    }],
  ])('a page alone whose writes were refused, then %s, saves once there is room and is told of no other window', async (_, between) => {
    store(rec('a', 'A', 5), rec('b', 'B', 4));
    const c = await started(make());
    ls.failWrites = true;
    engine.draw('refused');
    c.scheduleSave();
    await vi.advanceTimersByTimeAsync(SAVED_AFTER);
    await between(c);
    ls.failWrites = false;
    clock += 10;
    engine.draw('written');
    c.scheduleSave();
    await vi.advanceTimersByTimeAsync(SAVED_AFTER);
    const told = () => toasts.filter((t) => t !== 'New scene');
    expect(told()).toEqual([TEXT_SAVE_FAILED]);
    expect(c.getView().saveState).toBe('saved');
    const a = stored().find((r) => r.id === 'a')!;
    expect(a.scene!.objects.map((o) => o.qpId)).toEqual(engine.names());
    expect(engine.names()).toContain('written');
    // Nothing is followed or told later either.
    c.refreshFromStorage();
    await c.idle();
    c.autosaveTick();
    expect(told()).toEqual([TEXT_SAVE_FAILED]);
    expect(engine.names()).toContain('written');
  });

  it('a refused rename is written with the next tick, though the canvas is unchanged', async () => {
    store(rec('a', 'A', 5), rec('b', 'B', 4));
    const c = await started(make());
    ls.failWrites = true;
    c.renameScene('b', 'Bee');
    ls.failWrites = false;
    ls.writes = [];
    c.autosaveTick();
    expect(stored().map((r) => r.name)).toEqual(['A', 'Bee']);
  });
});

describe('two pages on one storage', () => {
  async function twoPages(activeA: string, activeB: string) {
    store(rec('one', 'One', 5), rec('two', 'Two', 4));
    const engineA = engine;
    ls.setItem(storageKeys.activeScene, activeA);
    const a = await started(make({ engine: engineA }));
    const engineB = new FakeEngine();
    ls.setItem(storageKeys.activeScene, activeB);
    const b = await started(make({ engine: engineB }));
    return { a, b, engineA, engineB };
  }

  it('each keeps its own scene, and a scene made in one survives saves of the other', async () => {
    const { a, b, engineA, engineB } = await twoPages('one', 'two');
    engineA.draw('drawnInA');
    a.saveCurrentScene();
    clock += 10;
    engineB.draw('drawnInB');
    b.saveCurrentScene();
    const scene = (id: string) => stored().find((r) => r.id === id)!.scene!.objects.map((o) => o.qpId);
    expect(scene('one')).toEqual(['one', 'drawnInA']);
    expect(scene('two')).toEqual(['two', 'drawnInB']);
    await a.newScene();
    const made = a.currentId;
    clock += 10;
    b.saveCurrentScene();
    b.renameScene('two', 'Second');
    expect(stored().map((r) => r.id)).toContain(made);
    b.refreshFromStorage();
    expect(b.getView().scenes.map((s) => s.name)).toEqual(['Second', 'Untitled scene 3', 'One']);
    expect(toasts).not.toContain(TEXT_CHANGED_ELSEWHERE);
  });

  it('on one scene the later save wins, and the other page is told at its next save', async () => {
    const { a, b, engineA, engineB } = await twoPages('one', 'one');
    engineA.draw('fromA');
    a.saveCurrentScene();
    clock += 10;
    engineB.draw('fromB');
    b.saveCurrentScene();
    expect(toasts).toEqual([TEXT_CHANGED_ELSEWHERE]);
    expect(stored()[0].scene!.objects.map((o) => o.qpId)).toEqual(['one', 'fromB']);
    b.saveCurrentScene();
    expect(toasts).toHaveLength(1);
    expect(stored().map((r) => r.id)).toEqual(['one', 'two']);
  });

  /** What a page does when the other page's write reaches it as a storage event. */
  async function told(page: SceneController<FakeEngine>) {
    page.refreshFromStorage();
    await page.idle();
  }

  const storedNames = (id = 'one') => stored().find((r) => r.id === id)!.scene!.objects.map((o) => String(o.qpId));

  /** B changed only its selection (its save is pending), then A stores an edit: answers the writes so far. */
  async function storedWhileBSelected() {
    const pages = await twoPages('one', 'one');
    pages.b.scheduleSave();
    pages.engineA.draw('fromA');
    pages.a.saveCurrentScene();
    return { ...pages, writes: ls.writes.length };
  }

  it('edits made in turn on one scene are all kept, and nobody is told', async () => {
    const { a, b, engineA, engineB } = await twoPages('one', 'one');
    const drawn = ['one'];
    for (let round = 0; round < 10; round++) {
      for (const [page, own, other, name] of [[a, engineA, b, `a${round}`], [b, engineB, a, `b${round}`]] as const) {
        own.draw(name);
        page.scheduleSave();
        await vi.advanceTimersByTimeAsync(SAVED_AFTER);
        drawn.push(name);
        clock += 1000;
        await told(other);
      }
    }
    expect(storedNames()).toEqual(drawn);
    expect(engineA.names()).toEqual(drawn);
    expect(engineB.names()).toEqual(drawn);
    expect(toasts).toEqual([]);
  });

  it('a page with nothing unsaved shows what the other stored, and its pending save writes nothing', async () => {
    // The save B scheduled for its selection would put the older scene back.
    const { b, engineB, writes } = await storedWhileBSelected();
    await told(b);
    expect(engineB.names()).toEqual(['one', 'fromA']);
    await vi.advanceTimersByTimeAsync(SAVED_AFTER);
    b.autosaveTick();
    b.flushPendingSave();
    expect(ls.writes.slice(writes)).toEqual([storageKeys.activeScene]);
    expect(b.getView().saveState).toBe('saved');
    expect(toasts).toEqual([]);
  });

  it('a gesture under way is let end first, and saves meanwhile put nothing older back', async () => {
    const { b, engineB, writes } = await storedWhileBSelected();
    engineB.gesture = true;
    await told(b);
    expect(engineB.names()).toEqual(['one']);
    await vi.advanceTimersByTimeAsync(SAVED_AFTER);
    b.autosaveTick();
    expect(ls.writes.length).toBe(writes);
    // The gesture ends without an edit; its change notification shows what is stored.
    engineB.gesture = false;
    b.scheduleSave();
    await b.idle();
    expect(engineB.names()).toEqual(['one', 'fromA']);
    expect(storedNames()).toEqual(['one', 'fromA']);
    expect(toasts).toEqual([]);
  });

  it('when both pages changed the scene the later save wins and its page is told', async () => {
    const { a, b, engineA, engineB } = await twoPages('one', 'one');
    engineA.draw('fromA');
    engineB.gesture = true;
    await told(b);
    a.saveCurrentScene();
    // Both saves fall in the same millisecond: the later is still told from the earlier.
    engineB.draw('fromB');
    engineB.gesture = false;
    b.scheduleSave();
    await told(b);
    expect(engineB.names()).toEqual(['one', 'fromB']);
    await vi.advanceTimersByTimeAsync(SAVED_AFTER);
    expect(storedNames()).toEqual(['one', 'fromB']);
    expect(stored()[0].modified).toBe(clock + 1);
    expect(toasts).toEqual([TEXT_CHANGED_ELSEWHERE]);
    await told(a);
    expect(engineA.names()).toEqual(['one', 'fromB']);
    expect(toasts).toHaveLength(1);
  });

  // Each page keeps its own copy of the storage and hears of the other's writes a moment later, so
  // both may write over the version they loaded. The later write wins; the page whose save it
  // replaced unseen is told as it takes it up, the other is not.
  it.each([
    ['in one millisecond', 0],
    ['10 ms apart', 10],
  ])('when both pages save before either has heard of the other (%s), the page whose save was lost is told and follows', async (_, apart) => {
    const { a, b, engineA, engineB } = await twoPages('one', 'one');
    const unheard = ls.getItem(storageKeys.scenes)!;
    engineA.draw('fromA');
    a.saveCurrentScene();
    const written = ls.getItem(storageKeys.scenes)!;
    clock += apart;
    // B writes over its own copy, which does not have A's save yet.
    ls.setItem(storageKeys.scenes, unheard);
    engineB.draw('fromB');
    b.saveCurrentScene();
    expect(ls.getItem(storageKeys.scenes)).not.toBe(written);
    expect(toasts).toEqual([]);
    await told(a);
    expect(engineA.names()).toEqual(['one', 'fromB']);
    expect(toasts).toEqual([TEXT_CHANGED_ELSEWHERE]);
    await told(b);
    expect(engineB.names()).toEqual(['one', 'fromB']);
    expect(storedNames()).toEqual(['one', 'fromB']);
    expect(toasts).toHaveLength(1);
    // Each takes it from there as from any save of the other.
    engineA.draw('next');
    a.saveCurrentScene();
    await told(b);
    expect(engineB.names()).toEqual(['one', 'fromB', 'next']);
    expect(toasts).toHaveLength(1);
  });

  it('an edit whose write was refused is kept through the other page\'s save and written over it, with word of both', async () => {
    const { a, b, engineA, engineB } = await twoPages('one', 'one');
    engineA.draw('fromA');
    ls.failWrites = true;
    a.saveCurrentScene();
    ls.failWrites = false;
    expect(toasts).toEqual([TEXT_SAVE_FAILED]);
    engineB.draw('fromB');
    b.saveCurrentScene();
    await told(a);
    expect(engineA.names()).toEqual(['one', 'fromA']);
    expect(a.getView().saveState).toBe('saving');
    clock += 10;
    a.autosaveTick();
    expect(storedNames()).toEqual(['one', 'fromA']);
    expect(toasts).toEqual([TEXT_SAVE_FAILED, TEXT_CHANGED_ELSEWHERE]);
    expect(a.getView().saveState).toBe('saved');
  });

  it('a scene deleted elsewhere while open here stays listed here and is stored again', async () => {
    const { a, b, engineB } = await twoPages('one', 'two');
    await a.deleteScene('two');
    b.refreshFromStorage();
    expect(b.getView().currentListed).toBe(true);
    engineB.draw('kept');
    b.saveCurrentScene();
    expect(stored().find((r) => r.id === 'two')!.scene!.objects).toHaveLength(2);
  });
});

describe('view state', () => {
  it('tells whether the scene on the canvas is listed, also after a failed import', async () => {
    const c = make();
    c.begin();
    expect(c.getView().currentListed).toBe(false);
    store(rec('a', 'A', 5));
    const d = await started(make());
    expect(d.getView().currentListed).toBe(true);
    expect(await d.importRecord({ ...rec('bad', 'Bad', 6), scene: brokenScene() })).toBe(false);
    expect(d.getView().currentListed).toBe(true);
  });

  it('says once that unreadable stored scenes were kept', async () => {
    ls.setItem(storageKeys.scenes, '[{"id":');
    make().begin();
    make().begin();
    expect(toasts).toEqual([TEXT_UNREADABLE_KEPT]);
  });
});

/** The desktop shell's copy: answers each write when told, failing with `failWith` while it is set. */
class FakeKeeper implements SceneKeeper {
  found: Awaited<ReturnType<SceneKeeper['take']>> = null;
  kept: string[] = [];
  failWith: string | null = null;
  private waiting: (() => void)[] = [];
  take = async () => this.found;
  keep = (text: string) => new Promise<true | { failed: string | null }>((done) => {
    this.waiting.push(() => {
      if (this.failWith !== null) return done({ failed: this.failWith });
      this.kept.push(text);
      done(true);
    });
  });
  /** Lets every write waiting so far finish. */
  async answer(): Promise<void> {
    const now = this.waiting.splice(0);
    for (const run of now) run();
    await vi.advanceTimersByTimeAsync(0);
  }
}

describe('the desktop shell\'s copy of the list', () => {
  it('calls a save saved only once the shell has it on the disk, and says why it is not', async () => {
    store(rec('a', 'A', 5));
    const keeper = new FakeKeeper();
    const c = await started(make({ keeper }));
    keeper.failWith = 'the disk is full';
    engine.draw('x');
    c.scheduleSave();
    vi.advanceTimersByTime(SAVED_AFTER);
    expect(c.getView().saveState).toBe('saving');
    await keeper.answer();
    expect(c.getView().saveState).toBe('saving');
    expect(toasts).toEqual(['Could not save — the disk is full']);
    // Each further failure stays unsaved without saying it again.
    engine.draw('y');
    c.scheduleSave();
    vi.advanceTimersByTime(SAVED_AFTER);
    await keeper.answer();
    expect([c.getView().saveState, toasts.length]).toEqual(['saving', 1]);
    // Room again: the 30 s save writes it, and only the shell's answer makes it saved.
    keeper.failWith = null;
    c.autosaveTick();
    expect(c.getView().saveState).toBe('saving');
    await keeper.answer();
    expect(c.getView().saveState).toBe('saved');
    expect(JSON.parse(keeper.kept.at(-1)!)[0].scene.objects).toHaveLength(3);
  });

  it('keeps trying a list change the shell could not write, though the canvas has nothing new', async () => {
    store(rec('a', 'A', 5), rec('b', 'B', 4));
    const keeper = new FakeKeeper();
    const c = await started(make({ keeper }));
    keeper.failWith = 'the folder is read-only';
    c.renameScene('b', 'Renamed');
    await keeper.answer();
    expect(c.hasUnwrittenChanges()).toBe(true);
    keeper.failWith = null;
    c.autosaveTick();
    await keeper.answer();
    expect(c.hasUnwrittenChanges()).toBe(false);
    expect(JSON.parse(keeper.kept.at(-1)!).map((r: SceneRecord) => r.name)).toEqual(['A', 'Renamed']);
  });

  it('an older write answered after a newer one began does not call the scene saved', async () => {
    store(rec('a', 'A', 5));
    const keeper = new FakeKeeper();
    const c = await started(make({ keeper }));
    engine.draw('x');
    c.scheduleSave();
    vi.advanceTimersByTime(SAVED_AFTER);
    engine.draw('y');
    c.scheduleSave();
    await keeper.answer();
    expect(c.getView().saveState).toBe('saving');
  });

  const list = (...records: SceneRecord[]) => JSON.stringify(records);
  it.each([
    ['the web view\'s storage lost', null, list(rec('k', 'Kept', 9)), null, ['k'], [TEXT_SCENES_RESTORED]],
    ['behind the shell\'s copy', list(rec('a', 'A', 5)), list(rec('a', 'A', 9), rec('n', 'N', 8)), null, ['a', 'n'], [TEXT_SCENES_RESTORED]],
    ['a damaged file kept aside', null, list(rec('k', 'Kept', 9)), 'kept at /x', ['k'], ['kept at /x']],
    ['the same list', list(rec('a', 'A', 5)), list(rec('a', 'A', 5)), null, ['a'], []],
    ['the stored one newer (its last edit)', list(rec('a', 'A', 9)), list(rec('o', 'Old', 5)), null, ['a'], []],
    ['read-only, nothing to restore', list(rec('a', 'A', 5)), null, 'cannot be written at /y', ['a'], ['cannot be written at /y']],
  ])('starts from the shell\'s list when the stored one differs (%s), and says so once', async (
    _l, local, scenes, notice, shown, told,
  ) => {
    if (local !== null) ls.setItem(storageKeys.scenes, local);
    const keeper = new FakeKeeper();
    keeper.found = { scenes, notice };
    const c = await started(make({ keeper }));
    expect(c.getView().scenes.map((s) => s.id)).toEqual(shown);
    expect(c.currentId).toBe(shown[0]);
    expect(engine.toSceneJSON()).toEqual(sceneOf(shown[0]));
    expect(stored().map((r) => r.id)).toEqual(shown);
    expect(toasts).toEqual(told);
  });
});
