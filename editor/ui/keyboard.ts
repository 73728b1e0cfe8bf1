// The editor's key handler: key presses become commands of the command table.
// The bindings carry their own rules of when they apply, so a key never waits
// for the App's mirrored state (such as canUndo) to catch up.
import { useEffect, useRef } from 'react';
import { isTyping } from '../engine/tools/typing';
import { command, type CommandContext, type CommandEngine } from './commands';

/** The T-then-X chord: an X this soon after a plain T picks the text tool. */
export const TEXT_CHORD_MS = 800;

export interface KeyContext extends CommandContext {
  /** Time of the last plain T press; 0 when none is pending. */
  lastTKeyTime: { current: number };
  now(): number;
  /** The home screen covers the editor; its own keys apply meanwhile. */
  homeOpen: boolean;
}

export interface KeyEventLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  /** Sent again by a key held down. */
  repeat?: boolean;
  target: EventTarget | null;
  preventDefault(): void;
}

interface KeyBinding {
  keys: readonly string[];
  /** Required state of Shift; absent when Shift is not consulted. */
  shift?: boolean;
  applies?(ctx: KeyContext, typing: boolean): boolean;
  command?: string;
  /** Runs before the command. */
  effect?(ctx: KeyContext): void;
  /** After the effect, go on looking for a later binding. */
  passThrough?: boolean;
  preventDefault?: boolean;
}

const notTyping = (_: KeyContext, typing: boolean) => !typing;

/** Keys with Ctrl or Meta held. */
export const ctrlBindings: readonly KeyBinding[] = [
  { keys: ['z'], shift: false, command: 'undo', preventDefault: true },
  { keys: ['z'], shift: true, command: 'redo', preventDefault: true },
  { keys: ['y'], command: 'redo', preventDefault: true },
  // The field's own copy still happens while typing: the default stays.
  { keys: ['c'], shift: false, command: 'copy' },
  { keys: ['c'], shift: true, command: 'copyImage', preventDefault: true },
  { keys: ['x'], applies: notTyping, command: 'cut' },
  { keys: ['d'], command: 'duplicate', preventDefault: true },
  { keys: ['a'], applies: notTyping, command: 'selectAll', preventDefault: true },
  { keys: ['g'], shift: false, command: 'group', preventDefault: true },
  { keys: ['g'], shift: true, command: 'ungroup', preventDefault: true },
  { keys: ['s'], command: 'saveDocument', preventDefault: true },
  { keys: ['o'], command: 'openDocument', preventDefault: true },
  { keys: ['e'], shift: true, command: 'export', preventDefault: true },
  { keys: ['p'], command: 'print', preventDefault: true },
  { keys: ['0'], command: 'resetZoom', preventDefault: true },
  { keys: ['=', '+'], command: 'zoomIn', preventDefault: true },
  { keys: ['-'], command: 'zoomOut', preventDefault: true },
  { keys: [']'], shift: false, command: 'bringToFront', preventDefault: true },
  { keys: [']', '}'], shift: true, command: 'bringForward', preventDefault: true },
  { keys: ['['], shift: false, command: 'sendToBack', preventDefault: true },
  { keys: ['[', '{'], shift: true, command: 'sendBackward', preventDefault: true },
  { keys: ['h'], shift: true, command: 'fitAll', preventDefault: true },
];

const toolKey = (key: string, tool: string): KeyBinding => ({ keys: [key], command: `tool.${tool}` });

/** Keys without Ctrl or Meta, outside text fields, tried in this order. */
export const plainBindings: readonly KeyBinding[] = [
  { keys: ['escape'], applies: (ctx) => ctx.hasSelection, command: 'clearSelection' },
  { keys: ['escape'], applies: (ctx) => !ctx.hasSelection && ctx.tool !== 'select', command: 'tool.select' },
  {
    keys: ['x'],
    applies: (ctx) => ctx.now() - ctx.lastTKeyTime.current < TEXT_CHORD_MS,
    effect: (ctx) => {
      ctx.lastTKeyTime.current = 0;
    },
    command: 'tool.text',
  },
  {
    keys: ['t'],
    effect: (ctx) => {
      ctx.lastTKeyTime.current = ctx.now();
    },
    passThrough: true,
  },
  { keys: ['i'], command: 'insertImage' },
  toolKey('v', 'select'),
  toolKey('p', 'pencil'),
  toolKey('l', 'line'),
  toolKey('s', 'spline'),
  toolKey('a', 'arrow'),
  toolKey('r', 'rect'),
  toolKey('c', 'circle'),
  toolKey('t', 'triangle'),
  toolKey('d', 'diamond'),
  toolKey('y', 'polygon'),
  toolKey('f', 'frame'),
  toolKey('e', 'eraser'),
  // The help and the n-gon button both name N.
  toolKey('n', 'ngon'),
  { keys: ['g'], command: 'cycleGrid' },
  { keys: ['m'], command: 'toggleSmartSnap' },
  { keys: ['?'], command: 'toggleHelp' },
  { keys: ['delete', 'backspace'], applies: (ctx) => ctx.hasSelection, command: 'deleteSelection' },
];

const arrowSteps: Readonly<Record<string, [number, number]>> = {
  arrowup: [0, -1],
  arrowdown: [0, 1],
  arrowleft: [-1, 0],
  arrowright: [1, 0],
};

/** Runs a function at the next frame; answers what cancels it. */
export type Frames = (run: () => void) => () => void;

const nextFrame: Frames = (run) => {
  const id = requestAnimationFrame(run);
  return () => cancelAnimationFrame(id);
};

/**
 * The moves of an arrow key held down. The keyboard repeats a held key about thirty times a
 * second; where a move takes the page longer than that, one move per repeat falls further behind
 * with every repeat and leaves a history step for each. Repeats are added up instead and moved
 * once a frame: the selection goes as far as the repeats say, in as many steps as the page draws.
 * A first press moves at once; any other key, or a press of the pointer, first makes the moves
 * still owed, so nothing acts out of turn.
 */
export class HeldMoves {
  private dx = 0;
  private dy = 0;
  private engine: CommandEngine | null = null;
  private cancel: (() => void) | null = null;

  constructor(private readonly frames: Frames = nextFrame) {}

  add(engine: CommandEngine, dx: number, dy: number) {
    this.dx += dx;
    this.dy += dy;
    this.engine = engine;
    this.cancel ??= this.frames(() => {
      this.cancel = null;
      this.flush();
    });
  }

  /** Makes the moves owed now. */
  flush() {
    const { engine, dx, dy } = this;
    this.drop();
    if (engine && (dx || dy)) engine.nudge(dx, dy);
  }

  /** Forgets the moves owed. */
  drop() {
    this.cancel?.();
    this.cancel = null;
    this.engine = null;
    this.dx = 0;
    this.dy = 0;
  }
}

function matches(b: KeyBinding, key: string, shift: boolean): boolean {
  return b.keys.includes(key) && (b.shift === undefined || b.shift === shift);
}

/**
 * Handles one key press. Answers the id of the command it ran, or null.
 * `ctx` is null while there is no engine. With `held`, the repeats of a held arrow key
 * move together (see `HeldMoves`).
 */
export function handleKeyDown(e: KeyEventLike, ctx: KeyContext | null, held?: HeldMoves): string | null {
  const key = e.key.toLowerCase();
  const heldArrow = e.repeat === true && Object.hasOwn(arrowSteps, key);
  if (!heldArrow) held?.flush();
  if (!ctx || ctx.homeOpen) return null;
  const typing = isTyping(e.target, ctx.engine.activeElement());

  if (e.ctrlKey || e.metaKey) {
    const b = ctrlBindings.find((c) => matches(c, key, e.shiftKey) && (!c.applies || c.applies(ctx, typing)));
    if (!b?.command) return null;
    if (b.preventDefault) e.preventDefault();
    command(b.command).run(ctx);
    return b.command;
  }
  if (typing) return null;

  for (const b of plainBindings) {
    if (!matches(b, key, e.shiftKey) || (b.applies && !b.applies(ctx, typing))) continue;
    b.effect?.(ctx);
    if (b.passThrough) continue;
    if (b.command) command(b.command).run(ctx);
    return b.command ?? null;
  }

  if (Object.hasOwn(arrowSteps, key)) {
    const step = arrowSteps[key];
    const d = e.shiftKey ? 10 : 1;
    if (heldArrow && held) held.add(ctx.engine, step[0] * d, step[1] * d);
    else ctx.engine.nudge(step[0] * d, step[1] * d);
    return 'nudge';
  }
  return null;
}

/**
 * Handles the key presses that reach `target`; answers what stops it. The context is read afresh
 * on every press. A press of the pointer first makes the moves a held arrow key still owes.
 */
export function listenToKeys(target: EventTarget, getContext: () => KeyContext | null, frames?: Frames): () => void {
  const held = new HeldMoves(frames);
  const onKey = (e: Event) => {
    handleKeyDown(e as KeyboardEvent, getContext(), held);
  };
  const onPointer = () => held.flush();
  target.addEventListener('keydown', onKey);
  target.addEventListener('pointerdown', onPointer, true);
  return () => {
    held.drop();
    target.removeEventListener('keydown', onKey);
    target.removeEventListener('pointerdown', onPointer, true);
  };
}

/**
 * Listens to the window's key presses for as long as the component is on the
 * page. The context is read afresh on every press, so the handler always acts
 * on the current tool and state, and a remount installs it again.
 */
export function useKeyboardShortcuts(getContext: () => KeyContext | null): void {
  const ref = useRef(getContext);
  ref.current = getContext;
  useEffect(() => listenToKeys(window, () => ref.current()), []);
}
