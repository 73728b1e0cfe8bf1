import { beforeEach, describe, expect, it } from 'vitest';
import {
  importDocument, openLaunchDocuments, parseDocument, recordFromDocument, saveDocument,
  TEXT_NOT_A_DOCUMENT, TEXT_SAVE_CANCELLED, TEXT_SAVED, TEXT_WRITE_FAILED, type DocumentBridge, openDocument,
  type DocumentDeps,
} from './documents';
import type { Refusal } from './desktopBridge';
import { brokenScene, FakeEngine, sceneOf } from './fakeEngine';
import { SceneController } from './sceneController';
import { TEXT_SAVE_FAILED } from './sceneMessages';
import { storageKeys } from './store';
import { installMemoryStorage, type MemoryStorage } from './testStorage';
import type { SceneRecord } from './types';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

describe('parseDocument', () => {
  it.each([
    ['null', 'null', false],
    ['an array', '[]', false],
    ['an object without scene', '{"name":"x"}', false],
    ['not JSON', '{', false],
    ['a scene that is text', '{"scene":"{}"}', false],
    ['a null scene', '{"scene":null}', true],
    ['a leading byte-order mark', '\uFEFF{"scene":null}', true],
    ['two byte-order marks', '\uFEFF\uFEFF{"scene":null}', false],
  ])('%s', (_l, text, accepted) => {
    expect(parseDocument(text) !== null).toBe(accepted);
  });
});

describe('recordFromDocument', () => {
  it.each([
    ['its own name', { name: 'Plan' }, 'x.json', 'Plan'],
    ['"Untitled" from a picked file', { name: 'Untitled' }, 'plan.JSON', 'plan'],
    ['"Plotch" without a file', { name: 'Plotch' }, undefined, 'Opened plotch'],
    ['no name, picked file', {}, 'Site.QuarnPlotch', 'Site'],
    ['no name, file named only by its extension', {}, '.json', 'Opened plotch'],
    ['a name of 20,000 marks, kept to 30 in a row', { name: 'n' + '\u0301'.repeat(20_000) }, undefined, 'n' + '\u0301'.repeat(30)],
  ])('names %s', (_l, doc, file, expected) => {
    expect(recordFromDocument({ scene: null, ...doc }, file, 5).name).toBe(expected);
  });

  it('gives a new id, keeps created, restamps modified and keeps unknown members', () => {
    const r = recordFromDocument({ id: 'old', created: 3, modified: 4, scene: null, later: { a: 1 } }, undefined, 9, 'newid');
    expect(r).toMatchObject({ id: 'newid', created: 3, modified: 9, later: { a: 1 } });
  });

  it('dates a document without created at the import', () => {
    expect(recordFromDocument({ scene: null, created: null }, undefined, 9)).toMatchObject({ created: 9, modified: 9 });
  });

  it.each([
    ['background "dark"', { background: 'dark' }, { background: 'quarn' }],
    ['unknown background', { background: 'neon' }, { background: undefined }],
    ['unknown grid mode', { gridMode: 'hex' }, { gridMode: undefined }],
    ['grid size 0', { gridSize: 0 }, { gridSize: undefined }],
    ['grid size Infinity in text', { gridSize: '1e999' }, { gridSize: undefined }],
    ['a scale of one number', { scale: { rx: 2 } }, { scale: null }],
    ['a negative scale', { scale: { rx: -1, ry: 1 } }, { scale: null }],
    ['a thumbnail from the web', { thumb: 'https://x/y.png' }, { thumb: undefined }],
    ['sound members', { gridMode: 'line', gridSize: 20, background: 'legal', scale: { rx: 2, ry: 2 }, thumb: PNG },
      { gridMode: 'line', gridSize: 20, background: 'legal', scale: { rx: 2, ry: 2 }, thumb: PNG }],
  ])('checks %s', (_l, doc, expected) => {
    const r = recordFromDocument({ scene: null, ...doc }, undefined, 1);
    for (const [k, v] of Object.entries(expected)) {
      if (v === undefined) expect(r).not.toHaveProperty(k);
      else expect(r[k]).toEqual(v);
    }
  });
});

describe('import and save', () => {
  let ls: MemoryStorage;
  let engine: FakeEngine;
  let toasts: string[];
  let scenes: SceneController<FakeEngine>;
  let bridge: DocumentBridge & {
    saved: string[]; outcome: unknown; launch: string | Refusal | null; opened: string | Refusal | null;
    deliver?: (t: string | Refusal) => void;
  };

  function deps(desktop = false): DocumentDeps<FakeEngine> {
    bridge.isDesktop = () => desktop;
    return { scenes, engine: () => engine, bridge, showToast: (m) => toasts.push(m), pickFile: () => toasts.push('<picker>'), now: () => 77 };
  }

  beforeEach(async () => {
    ls = installMemoryStorage();
    ls.setItem(storageKeys.scenes, JSON.stringify([{ id: 'a', name: 'A', created: 1, modified: 1, scene: sceneOf('a') }]));
    engine = new FakeEngine();
    toasts = [];
    scenes = new SceneController({ engine: () => engine, makeThumbnail: () => PNG, showToast: (m) => toasts.push(m), now: () => 77 });
    scenes.begin();
    await scenes.startupLoad();
    bridge = {
      saved: [], outcome: true, launch: null, opened: null,
      isDesktop: () => false,
      saveDocumentFile: async (t) => { bridge.saved.push(t); return bridge.outcome; },
      openDocumentFile: async () => bridge.opened,
      takeLaunchFile: async () => bridge.launch,
      listenOpenFile: async (cb) => { bridge.deliver = cb; return () => { bridge.deliver = undefined; }; },
    };
  });

  it('imports a document as the first scene, after saving the scene left', async () => {
    engine.draw('edit');
    scenes.scheduleSave();
    scenes.setHomeOpen(true);
    await importDocument(deps(), JSON.stringify({ name: 'Doc', scene: sceneOf('d') }));
    expect(scenes.sceneRecords.map((r) => r.name)).toEqual(['Doc', 'A']);
    expect(scenes.sceneRecords[1].scene!.objects).toHaveLength(2);
    expect(engine.names()).toEqual(['d']);
    expect(scenes.getView().homeOpen).toBe(false);
    expect(toasts).toEqual(['Imported plotch']);
  });

  it('leaves no trace when the engine rejects the scene data', async () => {
    engine.setGrid('line', 50);
    await importDocument(deps(), JSON.stringify({ scene: brokenScene(), gridMode: 'off', background: 'white' }));
    expect(scenes.sceneRecords.map((r) => r.id)).toEqual(['a']);
    expect([scenes.currentId, engine.gridMode, engine.gridSize, engine.background]).toEqual(['a', 'line', 50, 'quarn']);
    expect(toasts).toEqual([TEXT_NOT_A_DOCUMENT]);
  });

  it('refuses text that is no document and changes nothing', async () => {
    const before = ls.getItem(storageKeys.scenes);
    await importDocument(deps(), '[]');
    expect(toasts).toEqual([TEXT_NOT_A_DOCUMENT]);
    expect(ls.getItem(storageKeys.scenes)).toBe(before);
  });

  it('importing the same file twice gives two scenes', async () => {
    const text = JSON.stringify({ name: 'Doc', scene: null });
    await importDocument(deps(), text);
    await importDocument(deps(), text);
    const ids = scenes.sceneRecords.map((r) => r.id);
    expect(ids).toHaveLength(3);
    expect(new Set(ids).size).toBe(3);
  });

  it('a document of a scene that fills storage imports as a new scene once there is room', async () => {
    // One scene that takes most of the storage, saved and exported as a document.
    ls.quota = 1_000_000;
    engine.content = { ...sceneOf('big'), pad: 'x'.repeat(600_000) } as never;
    scenes.saveCurrentScene();
    // Every save names itself anew; what must stay is the record.
    const storedRecords = () => (JSON.parse(ls.getItem(storageKeys.scenes)!) as SceneRecord[])
      .map(({ revision: _r, replaced: _o, ...record }) => record);
    const stored = storedRecords();
    let text = '';
    await saveDocument(deps(), (t) => { text = t; });
    toasts = [];
    // No room for a second copy: the storage is told, the open scene's record is untouched.
    await importDocument(deps(), text, 'big.quarnplotch');
    expect(toasts).toEqual([TEXT_SAVE_FAILED]);
    expect(storedRecords()).toEqual(stored);
    expect(scenes.getView().saveState).toBe('saving');
    // Room made by deleting the original: the next tick stores the import as a new scene.
    await scenes.deleteScene('a');
    scenes.autosaveTick();
    const list = JSON.parse(ls.getItem(storageKeys.scenes)!);
    expect(list).toHaveLength(1);
    expect(list[0].id).not.toBe('a');
    expect(list[0].scene.pad).toHaveLength(600_000);
    expect(scenes.getView().saveState).toBe('saved');
  });

  it('a saved document holds the ten fields of the canvas record', async () => {
    await saveDocument(deps(true));
    const doc = JSON.parse(bridge.saved[0]);
    expect(Object.keys(doc)).toEqual(
      ['id', 'name', 'created', 'modified', 'scene', 'gridMode', 'gridSize', 'background', 'scale', 'thumb']);
    expect(doc).toMatchObject({ id: 'a', name: 'A', modified: 77 });
  });

  it.each<[unknown, string]>([
    [true, TEXT_SAVED],
    [false, TEXT_SAVE_CANCELLED],
    [{ failed: 'the folder is read-only' }, 'Could not save — the folder is read-only'],
    [{ failed: 'the document is larger than 256 MiB' }, 'Could not save — the document is larger than 256 MiB'],
    [{ failed: null }, TEXT_WRITE_FAILED],
    [new Error('no shell'), TEXT_WRITE_FAILED],
  ])('a desktop save answering %j shows %j', async (outcome, message) => {
    bridge.outcome = outcome;
    await saveDocument(deps(true));
    expect(toasts).toEqual([message]);
  });

  it('a browser save toasts only after the download started, and tells a failure', async () => {
    const order: string[] = [];
    await saveDocument(deps(false), (_t, name) => order.push(`download ${name}`));
    order.push(...toasts);
    expect(order).toEqual(['download Quarn Plotch.quarnplotch', TEXT_SAVED]);
    toasts.length = 0;
    await saveDocument(deps(false), () => { throw new Error('blocked'); });
    expect(toasts).toEqual([TEXT_WRITE_FAILED]);
  });

  it('imports the launch document after start-up, then follows later launches until the end', async () => {
    let finish!: () => void;
    const startup = new Promise<void>((r) => { finish = r; });
    bridge.launch = '\uFEFF' + JSON.stringify({ name: 'Launch', scene: null });
    const end = openLaunchDocuments(deps(true), startup);
    await new Promise((r) => setTimeout(r, 0));
    expect(scenes.sceneRecords).toHaveLength(1);
    finish();
    await new Promise((r) => setTimeout(r, 0));
    expect(scenes.sceneRecords[0].name).toBe('Launch');
    expect(bridge.deliver).toBeDefined();
    bridge.deliver!(JSON.stringify({ name: 'Later', scene: null }));
    await new Promise((r) => setTimeout(r, 0));
    expect(scenes.sceneRecords[0].name).toBe('Later');
    end();
    expect(bridge.deliver).toBeUndefined();
  });

  it('says why a document is not opened: from the dialog, at launch or from a later launch', async () => {
    const refused = { refused: 'the document is larger than 256 MiB' };
    const said = 'Could not open — the document is larger than 256 MiB';
    bridge.opened = refused;
    await openDocument(deps(true));
    expect(toasts).toEqual([said]);
    bridge.launch = refused;
    openLaunchDocuments(deps(true), Promise.resolve());
    await new Promise((r) => setTimeout(r, 0));
    expect(toasts).toEqual([said, said]);
    bridge.deliver!(refused);
    expect(toasts).toEqual([said, said, said]);
    expect(scenes.sceneRecords).toHaveLength(1);
  });

  it('does nothing for the launch in a browser', async () => {
    bridge.launch = JSON.stringify({ scene: null });
    openLaunchDocuments(deps(false), Promise.resolve());
    await new Promise((r) => setTimeout(r, 0));
    expect(scenes.sceneRecords).toHaveLength(1);
  });
});
