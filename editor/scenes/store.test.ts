import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  defaultPreferences, estimateStorageBytes, getActiveSceneId, isStorageNearlyFull, loadPrefs,
  loadScenes, saveScenes, savePrefs, sceneTextOf, storageKeys, takeUnreadableNotice, withSceneText, writeSceneChanges,
} from './store';
import type { SceneRecord } from './types';
import { installMemoryStorage, type MemoryStorage } from './testStorage';

let ls: MemoryStorage;
beforeEach(() => {
  ls = installMemoryStorage();
  vi.restoreAllMocks();
});

const rec = (id: string, extra: object = {}) => ({ id, name: id, created: 1, modified: 1, scene: null, ...extra });

describe('loadScenes', () => {
  it('keeps at most 30 marks in a row of a stored name', () => {
    ls.setItem(storageKeys.scenes, JSON.stringify([{ id: 'aaaaaaaaaa', name: 'n' + '\u0301'.repeat(20_000), created: 1, modified: 1, scene: null }]));
    expect(loadScenes()[0].name).toBe('n' + '\u0301'.repeat(30));
  });

  it('answers an empty list and writes nothing on empty storage', () => {
    expect(loadScenes()).toEqual([]);
    expect(ls.writes).toEqual([]);
    expect(getActiveSceneId()).toBeNull();
  });

  it('migrates the legacy document with its backup and one console line', () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    const legacy = JSON.stringify(rec('abc', { name: 'Plotch', background: 'dark' }));
    ls.setItem(storageKeys.plotches, legacy);
    ls.writes = [];
    const list = loadScenes();
    expect(list).toEqual([{ ...rec('abc'), name: 'Untitled scene', background: 'quarn' }]);
    expect(ls.writes).toEqual([storageKeys.scenesBackup, storageKeys.scenes, storageKeys.activeScene]);
    expect(ls.getItem(storageKeys.scenesBackup)).toBe(legacy);
    expect(ls.getItem(storageKeys.plotches)).toBeNull();
    expect(getActiveSceneId()).toBe('abc');
    expect(JSON.parse(ls.getItem(storageKeys.scenes)!)).toEqual(list);
    expect(info.mock.calls).toEqual([['[quarnplotch] migrated legacy plotch → scenes[] (backup kept)']]);
  });

  it('gives a legacy document without an id a fresh one', () => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    ls.setItem(storageKeys.plotches, JSON.stringify({ name: 'Old', scene: null }));
    const [r] = loadScenes();
    expect(r.id).toMatch(/^[A-Za-z0-9_-]{10}$/);
    expect(getActiveSceneId()).toBe(r.id);
  });

  it.each([
    ['a JSON object', '{"id":"x"}'],
    ['text that is not JSON', '[{"id":'],
  ])('keeps a list stored as %s under the backup key and then migrates', (_label, stored) => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    ls.setItem(storageKeys.scenes, stored);
    ls.setItem(storageKeys.plotches, JSON.stringify(rec('leg')));
    ls.writes = [];
    expect(loadScenes().map((r) => r.id)).toEqual(['leg']);
    expect(ls.writes[0]).toBe(storageKeys.unreadableScenes);
    expect(ls.getItem(storageKeys.unreadableScenes)).toBe(stored);
  });

  it('keeps every readable record of a list with damaged entries, and the text', () => {
    const stored = JSON.stringify([rec('a', { background: 'dark' }), null, 7, rec('b')]);
    ls.setItem(storageKeys.scenes, stored);
    const list = loadScenes();
    expect(list.map((r) => [r.id, r.background])).toEqual([['a', 'quarn'], ['b', undefined]]);
    expect(ls.getItem(storageKeys.unreadableScenes)).toBe(stored);
  });

  it('never writes the list over unreadable text it could not keep', () => {
    ls.setItem(storageKeys.scenes, '{broken');
    ls.setItem(storageKeys.plotches, JSON.stringify(rec('leg')));
    ls.failKeys.add(storageKeys.unreadableScenes);
    expect(loadScenes().map((r) => r.id)).toEqual(['leg']);
    expect(ls.getItem(storageKeys.plotches)).not.toBeNull();
    expect(saveScenes([rec('new')])).toBe(false);
    expect(ls.getItem(storageKeys.scenes)).toBe('{broken');
    ls.failKeys.clear();
    vi.spyOn(console, 'info').mockImplementation(() => {});
    expect(loadScenes().map((r) => r.id)).toEqual(['leg']);
    expect(ls.getItem(storageKeys.plotches)).toBeNull();
    expect(saveScenes([rec('new')])).toBe(true);
    expect(ls.getItem(storageKeys.unreadableScenes)).toBe('{broken');
  });

  it('gives a stored record without an id a fresh one', () => {
    ls.setItem(storageKeys.scenes, JSON.stringify([{ name: 'x', scene: null }, rec('b')]));
    expect(loadScenes().map((r) => r.id)).toEqual([expect.stringMatching(/^[A-Za-z0-9_-]{10}$/), 'b']);
  });

  it('gives the later of two records with one id a fresh id, keeps both, and stores the new id', () => {
    ls.setItem(storageKeys.scenes, JSON.stringify([rec('same', { name: 'first' }), rec('same', { name: 'second' })]));
    const list = loadScenes();
    expect(list.map((r) => r.name)).toEqual(['first', 'second']);
    expect(list[0].id).toBe('same');
    expect(list[1].id).toMatch(/^[A-Za-z0-9_-]{10}$/);
    expect(list[1].id).not.toBe('same');
    expect(JSON.parse(ls.getItem(storageKeys.scenes)!).map((r: { id: string }) => r.id)).toEqual(list.map((r) => r.id));
  });

  it.each([
    ['a name that is an object', { name: { a: 1 } }, 'name', 'Untitled scene'],
    ['a name that is missing', { name: undefined }, 'name', 'Untitled scene'],
    ['a modified time that is text', { modified: 'later' }, 'modified', 0],
    ['a thumbnail that is an address', { thumb: 'http://example.com/x.png' }, 'thumb', undefined],
  ])('shows %s in a form the views can use', (_label, damage, key, expected) => {
    ls.setItem(storageKeys.scenes, JSON.stringify([{ ...rec('a'), ...damage }]));
    expect(loadScenes()[0][key]).toEqual(expected);
  });

  it('reads a sound list in stored order without writing', () => {
    ls.setItem(storageKeys.scenes, JSON.stringify([rec('b'), rec('a')]));
    ls.writes = [];
    expect(loadScenes().map((r) => r.id)).toEqual(['b', 'a']);
    expect(ls.writes).toEqual([]);
  });
});

describe('writeSceneChanges', () => {
  it('starts from the list as stored now, not from the list it was given', () => {
    saveScenes([rec('a'), rec('b')]);
    ls.setItem(storageKeys.scenes, JSON.stringify([rec('other'), rec('a'), rec('b')]));
    const { list, ok, before } = writeSceneChanges([rec('a')], [(l) => l.filter((r) => r.id !== 'b')]);
    expect([ok, list.map((r) => r.id), before?.map((r) => r.id)]).toEqual([true, ['other', 'a'], ['other', 'a', 'b']]);
    expect(JSON.parse(ls.getItem(storageKeys.scenes)!).map((r: { id: string }) => r.id)).toEqual(['other', 'a']);
  });

  it('falls back to the given list over unreadable text, which is kept first', () => {
    ls.setItem(storageKeys.scenes, '[{"id"');
    const { list, before } = writeSceneChanges([rec('mine')], [(l) => l]);
    expect([list.map((r) => r.id), before]).toEqual([['mine'], null]);
    expect(ls.getItem(storageKeys.unreadableScenes)).toBe('[{"id"');
    expect(takeUnreadableNotice()).toBe(true);
    expect(takeUnreadableNotice()).toBe(false);
  });
});

describe('a record made from its scene text', () => {
  const sceneText = JSON.stringify({ version: '7.3.1', objects: [{ type: 'Rect', qpId: 'a', left: 1.5, text: 'é"\\\u2028' }], background: 'transparent' });
  it.each([
    ['every field', { id: 'a', name: 'é"\\', created: 1, modified: 2, scene: null, gridMode: 'dot', gridSize: 10, background: 'white', scale: { unit: 'm', perPx: 0.5 }, thumb: '' }],
    ['a null scale and no thumb', { id: 'b', name: 'B', created: 1, modified: 2, scene: null, gridMode: 'off', gridSize: 20, background: 'quarn', scale: null }],
    ['fields left undefined and members of its own', { id: 'c', name: 'C', created: 1, modified: 2, scene: null, scale: undefined, later: [1, { x: null }] }],
  ])('writes the text JSON.stringify gives the record with its scene read (%s)', (_name, fields) => {
    const record = withSceneText({ ...fields } as SceneRecord, sceneText);
    saveScenes([record]);
    const plain = { ...fields, scene: JSON.parse(sceneText) };
    expect(ls.getItem(storageKeys.scenes)).toBe(JSON.stringify([plain]));
    expect(Object.keys(record)).toEqual(Object.keys(fields));
    expect(record.scene).toEqual(plain.scene);
    expect(sceneTextOf(record)).toBe(sceneText);
  });

  it('a scene put in its place is the one written', () => {
    const record = withSceneText({ id: 'a', name: 'A', created: 1, modified: 2, scene: null }, sceneText);
    record.scene = { version: '7.3.1', objects: [], background: 'transparent' };
    saveScenes([record]);
    expect(ls.getItem(storageKeys.scenes)).toBe('[{"id":"a","name":"A","created":1,"modified":2,"scene":{"version":"7.3.1","objects":[],"background":"transparent"}}]');
    expect(sceneTextOf(record)).toBeUndefined();
  });
});

describe('saveScenes', () => {
  it('writes the list as JSON text, a changed record with its new content', () => {
    const list = [rec('a', { thumb: 'data:image/png;base64,AA', later: [1, { x: null }] }), rec('b'), { ...rec('c'), name: 'é"\\' }];
    saveScenes(list);
    saveScenes([list[2], list[0]]);
    expect(ls.getItem(storageKeys.scenes)).toBe(String.raw`[{"id":"c","name":"é\"\\","created":1,"modified":1,"scene":null},`
      + '{"id":"a","name":"a","created":1,"modified":1,"scene":null,"thumb":"data:image/png;base64,AA","later":[1,{"x":null}]}]');
    // A new record under a known id, as every save of the current scene makes.
    saveScenes([{ ...list[0], name: 'renamed', later: [] }, list[2]]);
    expect(ls.getItem(storageKeys.scenes)).toBe('[{"id":"a","name":"renamed","created":1,"modified":1,"scene":null,"thumb":"data:image/png;base64,AA","later":[]},'
      + String.raw`{"id":"c","name":"é\"\\","created":1,"modified":1,"scene":null}]`);
    saveScenes([]);
    expect(ls.getItem(storageKeys.scenes)).toBe('[]');
  });

  it('answers false and leaves the stored list when the write throws', () => {
    saveScenes([rec('a')]);
    ls.failWrites = true;
    expect(saveScenes([rec('b')])).toBe(false);
    ls.failWrites = false;
    expect(loadScenes().map((r) => r.id)).toEqual(['a']);
  });
});

describe('loadPrefs', () => {
  it.each([
    ['nothing stored', null, {}],
    ['text that is not JSON', '{', {}],
    ['a JSON array', '[1]', {}],
    ['light theme, old background, null toolPrefs', '{"theme":"light","background":"dark","toolPrefs":null}', { theme: 'light' }],
    ['unknown background', '{"background":"neon"}', {}],
    ['unknown grid mode', '{"gridMode":"hex"}', {}],
    ['unknown theme', '{"theme":"sepia"}', {}],
    ['zero grid size', '{"gridSize":0}', {}],
    ['text grid size', '{"gridSize":"20"}', {}],
    ['array toolPrefs', '{"toolPrefs":[1]}', {}],
    ['recentColors not a list', '{"recentColors":"#fff"}', {}],
    ['snap off and grid 20', '{"smartSnap":false,"gridSize":20,"gridMode":"line"}', { smartSnap: false, gridSize: 20, gridMode: 'line' }],
  ])('%s', (_label, stored, expected) => {
    if (stored !== null) ls.setItem(storageKeys.prefs, stored);
    expect(loadPrefs()).toEqual({ ...defaultPreferences, ...expected });
  });

  it('keeps stored fields the defaults lack and replaces toolPrefs whole', () => {
    ls.setItem(storageKeys.prefs, JSON.stringify({ toolPrefs: { pencil: { strokeWidth: 6 } }, later: 1 }));
    expect(loadPrefs()).toMatchObject({ toolPrefs: { pencil: { strokeWidth: 6 } }, later: 1 });
  });

  it('keeps only colours in the forms the editor writes', () => {
    ls.setItem(storageKeys.prefs, JSON.stringify({
      recentColors: ['url(http://example.com/x)', '#ff0000', 7, 'rgba(1,2,3,0.5)', 'red'],
      toolPrefs: { rect: { stroke: 'url(http://example.com/y)', strokeWidth: 4 }, pencil: { stroke: '#00ff00' }, line: 'x' },
    }));
    const p = loadPrefs();
    expect(p.recentColors).toEqual(['#ff0000', 'rgba(1,2,3,0.5)']);
    expect(p.toolPrefs).toEqual({ rect: { strokeWidth: 4 }, pencil: { stroke: '#00ff00' } });
  });

  it.each([
    ['a width past the widest choice', { strokeWidth: 400 }, { strokeWidth: 10 }],
    ['a width of 1e308', { strokeWidth: 1e308 }, { strokeWidth: 10 }],
    ['a width under the thinnest choice', { strokeWidth: 0.01 }, { strokeWidth: 1 }],
    ['a width between the choices', { strokeWidth: 4 }, { strokeWidth: 4 }],
    ['a font size past the largest choice', { fontSize: 1e6 }, { fontSize: 43 }],
    ['a font size under the smallest choice', { fontSize: 2 }, { fontSize: 13 }],
    ['values of the wrong kind, left to the style check', { strokeWidth: 'wide', fontSize: -3 }, { strokeWidth: 'wide', fontSize: -3 }],
  ])('holds a stored tool style within the style editor\'s choices: %s', (_n, style, expected) => {
    ls.setItem(storageKeys.prefs, JSON.stringify({ toolPrefs: { circle: style } }));
    expect(loadPrefs().toolPrefs).toEqual({ circle: expected });
  });

  it('never hands out the shared defaults for mutation', () => {
    const p = loadPrefs();
    p.recentColors.push('#ffffff');
    expect(defaultPreferences.recentColors).toEqual([]);
  });

  it('round-trips through savePrefs, and a failing write is silent', () => {
    savePrefs({ ...defaultPreferences, theme: 'light' });
    expect(loadPrefs().theme).toBe('light');
    ls.failWrites = true;
    expect(() => savePrefs(defaultPreferences)).not.toThrow();
  });
});

describe('storage estimate', () => {
  it('counts two bytes per code unit and is strict at the limit', () => {
    ls.setItem(storageKeys.scenes, 'x'.repeat(2_250_000));
    expect(estimateStorageBytes()).toBe(4_500_000);
    expect(isStorageNearlyFull()).toBe(false);
    ls.setItem(storageKeys.lastOpen, 'y');
    expect(isStorageNearlyFull()).toBe(true);
    ls.setItem('unrelated', 'z'.repeat(100));
    expect(estimateStorageBytes()).toBe(4_500_002);
  });
});
