import { beforeEach, describe, expect, it } from 'vitest';
import { handleDrop, handlePaste, insertImage, type PictureDeps, type PictureEngine } from './pictureInsert';

interface Call { url: string; x?: number; y?: number; }

let calls: Call[];
let pastes: number;
let toasts: string[];
let engine: PictureEngine & { editing: boolean };

const file = (name: string, type: string) => ({ name, type }) as unknown as File;

function deps(over: Partial<PictureDeps> = {}): PictureDeps {
  return {
    engine: () => engine,
    isDesktop: () => false,
    pickImageFile: async () => null,
    showToast: (m) => toasts.push(m),
    read: async (f) => {
      if ((f as File).name === 'broken.png') throw new Error('unreadable');
      return `data:${(f as File).type};base64,AAAA`;
    },
    ...over,
  };
}

function event<T extends object>(props: T) {
  const ev = { ...props, defaultPrevented: false, preventDefault() { ev.defaultPrevented = true; } };
  return ev;
}

const dropOf = (...files: File[]) => event({ dataTransfer: { files }, clientX: 10, clientY: 20 }) as unknown as DragEvent & { defaultPrevented: boolean };
const pasteOf = (target: unknown, items: { kind: string; type: string; file?: File }[]) =>
  event({ target, clipboardData: { items: items.map((i) => ({ ...i, getAsFile: () => i.file ?? null })) } }) as unknown as ClipboardEvent & { defaultPrevented: boolean };

beforeEach(() => {
  calls = [];
  pastes = 0;
  toasts = [];
  engine = {
    viewOnly: false,
    editing: false,
    addImage: async (url, x, y) => { calls.push(x === undefined ? { url } : { url, x, y }); },
    paste: async () => { pastes++; },
    activeElement: () => (engine.editing ? { isEditing: true } : null),
    scenePoint: (e) => ({ x: e.clientX * 2, y: e.clientY * 2 }),
  };
});

describe('handleDrop', () => {
  it('places the first picture at the drop point in scene units', async () => {
    const ev = dropOf(file('a.png', 'image/png'), file('b.png', 'image/png'));
    await handleDrop(deps(), ev);
    expect(calls).toEqual([{ url: 'data:image/png;base64,AAAA', x: 20, y: 40 }]);
    expect(toasts).toEqual(['Imported a.png']);
    expect(ev.defaultPrevented).toBe(true);
  });

  it.each([
    ['a text file', [file('notes.txt', 'text/plain')], false],
    ['no file', [], false],
    ['a picture in the read-only view', [file('a.png', 'image/png')], true],
    ['a picture that cannot be read', [file('broken.png', 'image/png')], false],
  ])('ignores %s, still keeping the page from opening it', async (_l, files, viewOnly) => {
    engine.viewOnly = viewOnly;
    const ev = dropOf(...files);
    await handleDrop(deps(), ev);
    expect([calls, toasts, ev.defaultPrevented]).toEqual([[], [], true]);
  });
});

describe('handlePaste', () => {
  it('centres a pasted picture', async () => {
    const ev = pasteOf(null, [{ kind: 'string', type: 'text/plain' }, { kind: 'file', type: 'image/png', file: file('s.png', 'image/png') }]);
    await handlePaste(deps(), ev);
    expect([calls, toasts, pastes]).toEqual([[{ url: 'data:image/png;base64,AAAA' }], ['Pasted image'], 0]);
  });

  it('pastes the engine\'s own elements for anything else', async () => {
    const ev = pasteOf(null, [{ kind: 'string', type: 'text/plain' }]);
    await handlePaste(deps(), ev);
    expect([pastes, ev.defaultPrevented, toasts]).toEqual([1, true, []]);
  });

  it.each([
    ['an input field', { tagName: 'INPUT' }, false],
    ['editable content', { tagName: 'DIV', isContentEditable: true }, false],
    ['a drop-down list', { tagName: 'SELECT' }, false],
    ['a text being edited on the canvas', null, true],
  ])('leaves a paste into %s alone', async (_l, target, editing) => {
    engine.editing = editing;
    const ev = pasteOf(target, [{ kind: 'file', type: 'image/png', file: file('s.png', 'image/png') }]);
    await handlePaste(deps(), ev);
    expect([calls, pastes, ev.defaultPrevented]).toEqual([[], 0, false]);
  });

  it('does nothing in the read-only view', async () => {
    engine.viewOnly = true;
    await handlePaste(deps(), pasteOf(null, []));
    expect(pastes).toBe(0);
  });

  it('does nothing while the home screen covers the drawing', async () => {
    const covered = deps({ drawingCovered: () => true });
    await handlePaste(covered, pasteOf(null, [{ kind: 'string', type: 'text/plain' }]));
    await handlePaste(covered, pasteOf(null, [{ kind: 'file', type: 'image/png', file: file('s.png', 'image/png') }]));
    expect([calls, pastes, toasts]).toEqual([[], 0, []]);
  });
});

describe('insertImage', () => {
  it.each([
    ['desktop pick', true, 'data:image/png;base64,QQ==', null, ['Image inserted']],
    ['desktop cancel', true, null, null, []],
    ['browser pick', false, null, file('cat.webp', 'image/webp'), ['Inserted cat.webp']],
    ['browser cancel', false, null, null, []],
  ])('%s', async (_l, desktop, picked, browserFile, expected) => {
    await insertImage(deps({
      isDesktop: () => desktop,
      pickImageFile: async () => picked,
      pickBrowserFile: async () => browserFile,
    }));
    expect(toasts).toEqual(expected);
    expect(calls).toHaveLength(expected.length);
  });

  it('opens no picker in the read-only view', async () => {
    engine.viewOnly = true;
    let asked = false;
    await insertImage(deps({ pickBrowserFile: async () => { asked = true; return null; } }));
    expect(asked).toBe(false);
  });
});
