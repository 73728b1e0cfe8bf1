import { describe, expect, it, vi } from 'vitest';
import type { ToolId } from '../engine/core/types';
import type { ClipboardCopy, PrintOutcome } from '../export/exportOptions';
import { handleKeyDown, HeldMoves, listenToKeys, type Frames, type KeyContext, type KeyEventLike } from './keyboard';

function makeContext(over: Partial<KeyContext> = {}) {
  const calls: string[] = [];
  const log = (name: string) => (...args: unknown[]) => {
    calls.push(args.length ? `${name}(${args.map((a) => JSON.stringify(a)).join(',')})` : name);
  };
  let zoom = 1;
  let active: unknown = null;
  const engine = {
    viewOnly: false,
    activeElement: () => active,
    undo: log('undo'),
    redo: log('redo'),
    copy: log('copy'),
    cut: log('cut'),
    duplicateSelection: log('duplicateSelection'),
    selectAll: log('selectAll'),
    group: log('group'),
    ungroup: log('ungroup'),
    zorder: log('zorder'),
    nudge: log('nudge'),
    deleteSelection: log('deleteSelection'),
    resetZoom: log('resetZoom'),
    setZoom: (z: number) => {
      zoom = z;
      calls.push(`setZoom`);
    },
    getZoom: () => zoom,
    fitAll: log('fitAll'),
    clearScale: log('clearScale'),
  };
  let clock = 10_000;
  const ctx: KeyContext = {
    engine,
    tool: 'select',
    hasSelection: false,
    scaleActive: false,
    canUndo: false,
    canRedo: false,
    pickTool: (id: ToolId) => {
      calls.push(`pickTool(${id})`);
      ctx.tool = id;
    },
    cycleGrid: log('cycleGrid'),
    toggleSmartSnap: log('toggleSmartSnap'),
    clearSelection: log('clearSelection'),
    toggleHelp: log('toggleHelp'),
    openClear: log('openClear'),
    showToast: log('toast'),
    insertImage: log('insertImage'),
    saveDocument: log('saveDocument'),
    openDocument: log('openDocument'),
    openExport: log('openExport'),
    printDrawing: (mode) => {
      calls.push(`printDrawing(${JSON.stringify(mode)})`);
      return 'opened';
    },
    copyImageToClipboard: vi.fn(async () => 'copied' as const),
    lastTKeyTime: { current: 0 },
    now: () => clock,
    homeOpen: false,
    ...over,
  };
  return {
    ctx,
    calls,
    engine,
    advance: (ms: number) => {
      clock += ms;
    },
    setActive: (o: unknown) => {
      active = o;
    },
  };
}

function press(ctx: KeyContext | null, key: string, mods: Partial<KeyEventLike> = {}) {
  let prevented = false;
  const e: KeyEventLike = {
    key,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    target: null,
    preventDefault: () => {
      prevented = true;
    },
    ...mods,
  };
  const ran = handleKeyDown(e, ctx);
  return { ran, prevented };
}

describe('handleKeyDown with Ctrl or Meta', () => {
  it.each([
    ['z', false, 'undo', true],
    ['z', true, 'redo', true],
    ['y', false, 'redo', true],
    ['Y', true, 'redo', true],
    ['c', false, 'copy', false],
    ['x', false, 'cut', false],
    ['d', false, 'duplicateSelection', true],
    ['a', false, 'selectAll', true],
    ['g', false, 'group', true],
    ['G', true, 'ungroup', true],
    ['s', false, 'saveDocument', true],
    ['o', false, 'openDocument', true],
    ['E', true, 'openExport', true],
    ['0', false, 'resetZoom', true],
    [']', false, 'zorder("front")', true],
    [']', true, 'zorder("forward")', true],
    ['}', true, 'zorder("forward")', true],
    ['[', false, 'zorder("back")', true],
    ['{', true, 'zorder("backward")', true],
    ['H', true, 'fitAll', true],
  ])('Ctrl+%s (shift %s) calls %s, default prevented %s', (key, shiftKey, call, prevented) => {
    const { ctx, calls } = makeContext();
    const r = press(ctx, key, { ctrlKey: true, shiftKey });
    expect(calls).toEqual([call]);
    expect(r.prevented).toBe(prevented);
  });

  it.each([
    ['e', false],
    ['h', false],
    ['v', false],
    ['q', false],
    [')', true],
    ['}', false],
    ['Escape', false],
    ['Delete', false],
    ['ArrowUp', false],
  ])('Ctrl+%s (shift %s) does nothing and keeps the default', (key, shiftKey) => {
    const { ctx, calls } = makeContext({ hasSelection: true });
    const r = press(ctx, key, { ctrlKey: true, shiftKey });
    expect(calls).toEqual([]);
    expect(r.prevented).toBe(false);
  });

  it('works with Meta like Ctrl', () => {
    const { ctx, calls } = makeContext();
    press(ctx, 'z', { metaKey: true });
    expect(calls).toEqual(['undo']);
  });

  it('zooms by 1.2 with = and + and back with -', () => {
    const { ctx, engine } = makeContext();
    press(ctx, '=', { ctrlKey: true });
    expect(engine.getZoom()).toBeCloseTo(1.2);
    press(ctx, '+', { ctrlKey: true, shiftKey: true });
    expect(engine.getZoom()).toBeCloseTo(1.44);
    press(ctx, '-', { ctrlKey: true });
    expect(engine.getZoom()).toBeCloseTo(1.2);
  });

  it('leaves Ctrl+A and Ctrl+X to a text field but still acts on the drawing for the rest', () => {
    const { ctx, calls } = makeContext();
    const field = { tagName: 'INPUT' } as unknown as EventTarget;
    expect(press(ctx, 'a', { ctrlKey: true, target: field })).toEqual({ ran: null, prevented: false });
    expect(press(ctx, 'x', { ctrlKey: true, target: field })).toEqual({ ran: null, prevented: false });
    expect(press(ctx, 'z', { ctrlKey: true, target: field }).prevented).toBe(true);
    expect(press(ctx, 'c', { ctrlKey: true, target: field }).prevented).toBe(false);
    expect(calls).toEqual(['undo', 'copy']);
  });

  it('prints the selection or the whole drawing and tells at once', () => {
    const a = makeContext({ hasSelection: true });
    press(a.ctx, 'p', { ctrlKey: true });
    expect(a.calls).toEqual(['printDrawing("selection")', 'toast("Opening print…")']);
    const b = makeContext();
    press(b.ctx, 'P', { ctrlKey: true, shiftKey: true });
    expect(b.calls).toEqual(['printDrawing("full")', 'toast("Opening print…")']);
  });

  it.each<[PrintOutcome, string[]]>([
    ['tooLarge', ['toast("Too large to print")']],
    ['blocked', []],
  ])('a print that ends %s says only so', (outcome, toasts) => {
    const { ctx, calls } = makeContext({ printDrawing: () => outcome });
    expect(press(ctx, 'p', { ctrlKey: true }).prevented).toBe(true);
    expect(calls).toEqual(toasts);
  });

  it.each<[ClipboardCopy, string]>([
    ['copied', 'Copied as PNG'],
    ['blocked', 'Clipboard blocked'],
    ['tooLarge', 'Too large to copy as PNG'],
  ])('copy as picture reports %s by toast', async (outcome, msg) => {
    const { ctx, calls } = makeContext({ copyImageToClipboard: async () => outcome });
    const r = press(ctx, 'C', { ctrlKey: true, shiftKey: true });
    expect(r.prevented).toBe(true);
    await vi.waitFor(() => expect(calls).toEqual([`toast("${msg}")`]));
  });

  it('reports a rejected clipboard copy as blocked', async () => {
    const { ctx, calls } = makeContext({ copyImageToClipboard: () => Promise.reject(new Error('denied')) });
    press(ctx, 'c', { ctrlKey: true, shiftKey: true });
    await vi.waitFor(() => expect(calls).toEqual(['toast("Clipboard blocked")']));
  });
});

describe('handleKeyDown without Ctrl', () => {
  it.each([
    ['v', 'select'],
    ['p', 'pencil'],
    ['l', 'line'],
    ['s', 'spline'],
    ['a', 'arrow'],
    ['r', 'rect'],
    ['R', 'rect'],
    ['c', 'circle'],
    ['t', 'triangle'],
    ['d', 'diamond'],
    ['y', 'polygon'],
    ['f', 'frame'],
    ['e', 'eraser'],
    ['n', 'ngon'],
  ])('%s picks %s', (key, tool) => {
    const { ctx, calls } = makeContext({ tool: 'pencil' });
    const r = press(ctx, key, { shiftKey: key === key.toUpperCase() });
    expect(calls).toEqual([`pickTool(${tool})`]);
    expect(r.prevented).toBe(false);
  });

  it.each([
    ['g', 'cycleGrid'],
    ['m', 'toggleSmartSnap'],
    ['?', 'toggleHelp'],
    ['i', 'insertImage'],
  ])('%s runs %s', (key, call) => {
    const { ctx, calls } = makeContext();
    press(ctx, key);
    expect(calls).toEqual([call]);
  });

  it('T then X within 800 ms passes through the triangle to the text tool', () => {
    const { ctx, calls, advance } = makeContext();
    press(ctx, 't');
    advance(300);
    press(ctx, 'r');
    advance(400);
    press(ctx, 'x');
    expect(calls).toEqual(['pickTool(triangle)', 'pickTool(rect)', 'pickTool(text)']);
    expect(ctx.lastTKeyTime.current).toBe(0);
    // The chord is used up: a second X does nothing.
    press(ctx, 'x');
    expect(calls).toHaveLength(3);
  });

  it('X too late after T, or with no T, does nothing', () => {
    const { ctx, calls, advance } = makeContext();
    press(ctx, 'x');
    press(ctx, 't');
    advance(900);
    press(ctx, 'x');
    expect(calls).toEqual(['pickTool(triangle)']);
  });

  it('Escape drops a selection first, then switches to select', () => {
    const { ctx, calls } = makeContext({ tool: 'rect', hasSelection: true });
    press(ctx, 'Escape');
    ctx.hasSelection = false;
    press(ctx, 'Escape');
    press(ctx, 'Escape');
    expect(calls).toEqual(['clearSelection', 'pickTool(select)']);
  });

  it.each([
    ['Delete', true, ['deleteSelection']],
    ['Backspace', true, ['deleteSelection']],
    ['Delete', false, []],
  ])('%s with selection %s', (key, hasSelection, want) => {
    const { ctx, calls } = makeContext({ hasSelection });
    press(ctx, key);
    expect(calls).toEqual(want);
  });

  it.each([
    ['ArrowUp', false, 'nudge(0,-1)'],
    ['ArrowDown', false, 'nudge(0,1)'],
    ['ArrowLeft', true, 'nudge(-10,0)'],
    ['ArrowRight', true, 'nudge(10,0)'],
  ])('%s (shift %s) nudges', (key, shiftKey, call) => {
    const { ctx, calls } = makeContext();
    const r = press(ctx, key, { shiftKey });
    expect(calls).toEqual([call]);
    expect(r.prevented).toBe(false);
  });

  it('ignores letters typed into a field or a canvas text being edited', () => {
    const a = makeContext({ hasSelection: true });
    for (const target of [{ tagName: 'TEXTAREA' }, { tagName: 'SELECT' }, { tagName: 'DIV', isContentEditable: true }]) {
      press(a.ctx, 'r', { target: target as unknown as EventTarget });
      press(a.ctx, 'Delete', { target: target as unknown as EventTarget });
    }
    expect(a.calls).toEqual([]);
    a.setActive({ isEditing: true });
    press(a.ctx, 'Backspace');
    expect(a.calls).toEqual([]);
  });

  it('does nothing without an engine or while the home screen is open', () => {
    expect(press(null, 'r').ran).toBeNull();
    const { ctx, calls } = makeContext({ homeOpen: true });
    press(ctx, 'r');
    press(ctx, 'z', { ctrlKey: true });
    expect(calls).toEqual([]);
  });

  it('ignores key names that only exist on the object prototype', () => {
    const { ctx, calls } = makeContext();
    expect(press(ctx, 'constructor').ran).toBeNull();
    expect(press(ctx, 'toString').ran).toBeNull();
    expect(calls).toEqual([]);
  });
});

/** Frames run by hand: `frame()` runs what waits for the next one. */
function handFrames() {
  let waiting: (() => void)[] = [];
  const frames: Frames = (run) => {
    waiting.push(run);
    return () => {
      waiting = waiting.filter((r) => r !== run);
    };
  };
  const frame = () => {
    const now = waiting;
    waiting = [];
    for (const run of now) run();
  };
  return { frames, frame };
}

describe('an arrow key held down', () => {
  type Step = [key: string, mods?: Partial<KeyEventLike>] | 'frame';
  const repeat = (key = 'ArrowRight', mods: Partial<KeyEventLike> = {}): Step => [key, { repeat: true, ...mods }];
  it.each<[string, Step[], string[]]>([
    ['moves once a frame by all the repeats since', [['ArrowRight'], repeat(), repeat(), repeat(), 'frame', repeat(), 'frame'], ['nudge(1,0)', 'nudge(3,0)', 'nudge(1,0)']],
    ['moves once per repeat on a page that keeps up', [['ArrowDown'], 'frame', repeat('ArrowDown'), 'frame', repeat('ArrowDown'), 'frame'], ['nudge(0,1)', 'nudge(0,1)', 'nudge(0,1)']],
    ['adds up repeats with Shift and of other arrows', [['ArrowRight'], repeat('ArrowRight', { shiftKey: true }), repeat('ArrowUp'), 'frame'], ['nudge(1,0)', 'nudge(10,-1)']],
    ['makes the moves owed before a new press moves', [['ArrowLeft'], repeat('ArrowLeft'), ['ArrowLeft'], 'frame'], ['nudge(-1,0)', 'nudge(-1,0)', 'nudge(-1,0)']],
    ['makes the moves owed before another key acts', [['ArrowRight'], repeat(), repeat(), ['z', { ctrlKey: true }], ['Delete'], 'frame'], ['nudge(1,0)', 'nudge(2,0)', 'undo', 'deleteSelection']],
    ['moves nothing more once repeats cancel out', [['ArrowRight'], repeat('ArrowRight'), repeat('ArrowLeft'), 'frame'], ['nudge(1,0)']],
  ])('%s', (_, steps, want) => {
    const { ctx, calls } = makeContext({ hasSelection: true });
    const { frames, frame } = handFrames();
    const held = new HeldMoves(frames);
    for (const step of steps) {
      if (step === 'frame') frame();
      else handleKeyDown({ key: step[0], ctrlKey: false, metaKey: false, shiftKey: false, target: null, preventDefault: () => {}, ...step[1] }, ctx, held);
    }
    expect(calls).toEqual(want);
  });

  it('owes no move past a press of the pointer, nor once the listener is stopped', () => {
    const { ctx, calls } = makeContext({ hasSelection: true });
    const { frames, frame } = handFrames();
    const target = new EventTarget();
    const stop = listenToKeys(target, () => ctx, frames);
    const key = (repeat: boolean) => target.dispatchEvent(Object.assign(new Event('keydown'), { key: 'ArrowRight', ctrlKey: false, metaKey: false, shiftKey: false, repeat }));
    key(false);
    key(true);
    target.dispatchEvent(new Event('pointerdown'));
    expect(calls).toEqual(['nudge(1,0)', 'nudge(1,0)']);
    key(true);
    stop();
    frame();
    key(true);
    frame();
    expect(calls).toEqual(['nudge(1,0)', 'nudge(1,0)']);
  });
});
