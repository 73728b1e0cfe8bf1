// The one table of user commands. The toolbar, the keyboard handler, the
// shortcut help and the context menu all read it, so a key, its button and
// its help line can never drift apart.
import type { ToolId, ZOrderDirection } from '../engine/core/types';
import type { IconName } from './icons';
import { clipboardToasts, printToasts, type ClipboardCopy, type PrintOutcome } from '../export/exportOptions';

/** What the commands drive on the engine: a structural slice of `CanvasEngine`. */
export interface CommandEngine {
  viewOnly: boolean;
  activeElement(): unknown;
  undo(): unknown;
  redo(): unknown;
  copy(): unknown;
  cut(): unknown;
  duplicateSelection(): unknown;
  selectAll(): unknown;
  group(): unknown;
  ungroup(): unknown;
  zorder(direction: ZOrderDirection): unknown;
  nudge(dx: number, dy: number): unknown;
  deleteSelection(): unknown;
  resetZoom(): unknown;
  setZoom(zoom: number): unknown;
  getZoom(): number;
  fitAll(): unknown;
  clearScale(): unknown;
}

/** Everything a command may touch, gathered by the App for each use. */
export interface CommandContext {
  engine: CommandEngine;
  tool: ToolId;
  /** The App's `selection` state is not empty. */
  hasSelection: boolean;
  scaleActive: boolean;
  canUndo: boolean;
  canRedo: boolean;
  pickTool(id: ToolId): void;
  cycleGrid(): void;
  toggleSmartSnap(): void;
  /** Drops the canvas selection and empties the App's `selection`. */
  clearSelection(): void;
  toggleHelp(): void;
  openClear(): void;
  showToast(msg: string): void;
  // Commands of other parts of the editor; a command whose function is absent does nothing.
  insertImage?(): void;
  saveDocument?(): void;
  openDocument?(): void;
  openExport?(): void;
  copyImageToClipboard?(): Promise<ClipboardCopy>;
  printDrawing?(mode: 'selection' | 'full'): PrintOutcome;
  openScaleDialog?(target: unknown): void;
}

export interface HelpRow {
  keys: string;
  action: string;
}

export interface Command {
  id: string;
  /** The button or menu text; toolbar titles add the key in parentheses. */
  label: string;
  /** The key as the toolbar title shows it. */
  keyText?: string;
  icon?: IconName;
  /** The tool a tool command picks. */
  tool?: ToolId;
  /** The line of the shortcut help, where the command has one. */
  help?: HelpRow;
  enabled?(ctx: CommandContext): boolean;
  run(ctx: CommandContext, target?: unknown): void;
}

const toolCommand = (tool: ToolId, label: string, keyText: string, icon: IconName, action: string): Command => ({
  id: `tool.${tool}`,
  label,
  keyText,
  icon,
  tool,
  help: { keys: keyText, action },
  run: (ctx) => ctx.pickTool(tool),
});

const engineCommand = (id: string, label: string, run: (ctx: CommandContext) => void, extra: Partial<Command> = {}): Command => ({
  id,
  label,
  run,
  ...extra,
});

const ZOOM_STEP = 1.2;

const commandList: Command[] = [
  toolCommand('select', 'Select', 'V', 'select', 'Select'),
  toolCommand('pencil', 'Pencil', 'P', 'pencil', 'Pencil'),
  toolCommand('line', 'Line (chained straight segments)', 'L', 'line', 'Line'),
  toolCommand('spline', 'Spline (smooth curve)', 'S', 'spline', 'Spline'),
  toolCommand('arrow', 'Arrow', 'A', 'arrow', 'Arrow'),
  toolCommand('rect', 'Rectangle', 'R', 'rect', 'Rectangle'),
  toolCommand('circle', 'Circle', 'C', 'circle', 'Circle'),
  toolCommand('triangle', 'Triangle', 'T', 'triangle', 'Triangle'),
  toolCommand('diamond', 'Diamond', 'D', 'diamond', 'Diamond'),
  toolCommand('polygon', 'Polygon', 'Y', 'polygon', 'Polygon'),
  toolCommand('ngon', 'N-gon (set sides)', 'N', 'ngon', 'N-gon'),
  toolCommand('frame', 'Frame (slide region)', 'F', 'frame', 'Frame'),
  toolCommand('text', 'Text', 'T then X', 'text', 'Text'),
  toolCommand('eraser', 'Eraser', 'E', 'eraser', 'Eraser'),
  {
    id: 'insertImage',
    label: 'Insert image',
    keyText: 'I',
    icon: 'image',
    help: { keys: 'I', action: 'Insert image' },
    run: (ctx) => ctx.insertImage?.(),
  },
  engineCommand('clearSelection', 'Deselect', (ctx) => ctx.clearSelection(), { keyText: 'Esc' }),
  engineCommand('cycleGrid', 'Grid', (ctx) => ctx.cycleGrid(), {
    keyText: 'G',
    help: { keys: 'G', action: 'Grid cycle' },
  }),
  engineCommand('toggleSmartSnap', 'Smart snap', (ctx) => ctx.toggleSmartSnap(), {
    keyText: 'M',
    icon: 'magnet',
    help: { keys: 'M', action: 'Smart snap toggle' },
  }),
  engineCommand('toggleHelp', 'Keyboard shortcuts', (ctx) => ctx.toggleHelp(), {
    keyText: '?',
    help: { keys: '?', action: 'This shortcut help' },
  }),
  engineCommand('undo', 'Undo', (ctx) => ctx.engine.undo(), {
    keyText: 'Ctrl+Z',
    icon: 'undo',
    help: { keys: 'Ctrl + Z', action: 'Undo' },
    enabled: (ctx) => ctx.canUndo,
  }),
  engineCommand('redo', 'Redo', (ctx) => ctx.engine.redo(), {
    keyText: 'Ctrl+Shift+Z',
    icon: 'redo',
    help: { keys: 'Ctrl + Shift + Z', action: 'Redo' },
    enabled: (ctx) => ctx.canRedo,
  }),
  engineCommand('copy', 'Copy', (ctx) => ctx.engine.copy(), {
    keyText: 'Ctrl+C',
    help: { keys: 'Ctrl + C / V / X', action: 'Copy / Paste / Cut' },
  }),
  engineCommand('cut', 'Cut', (ctx) => ctx.engine.cut(), { keyText: 'Ctrl+X' }),
  engineCommand('duplicate', 'Duplicate', (ctx) => ctx.engine.duplicateSelection(), {
    keyText: 'Ctrl+D',
    help: { keys: 'Ctrl + D', action: 'Duplicate' },
  }),
  engineCommand('selectAll', 'Select all', (ctx) => ctx.engine.selectAll(), {
    keyText: 'Ctrl+A',
    help: { keys: 'Ctrl + A', action: 'Select all' },
  }),
  engineCommand('deleteSelection', 'Delete', (ctx) => ctx.engine.deleteSelection(), {
    keyText: 'Delete',
    help: { keys: 'Delete', action: 'Erase selection' },
    enabled: (ctx) => ctx.hasSelection,
  }),
  engineCommand('group', 'Group', (ctx) => ctx.engine.group(), { keyText: 'Ctrl+G' }),
  engineCommand('ungroup', 'Ungroup', (ctx) => ctx.engine.ungroup(), { keyText: 'Ctrl+Shift+G' }),
  engineCommand('bringToFront', 'Bring to front', (ctx) => ctx.engine.zorder('front'), { keyText: 'Ctrl+]' }),
  engineCommand('bringForward', 'Bring forward', (ctx) => ctx.engine.zorder('forward'), { keyText: 'Ctrl+Shift+]' }),
  engineCommand('sendToBack', 'Send to back', (ctx) => ctx.engine.zorder('back'), { keyText: 'Ctrl+[' }),
  engineCommand('sendBackward', 'Send backward', (ctx) => ctx.engine.zorder('backward'), { keyText: 'Ctrl+Shift+[' }),
  engineCommand('resetZoom', 'Reset zoom', (ctx) => ctx.engine.resetZoom(), { keyText: 'Ctrl+0' }),
  engineCommand('zoomIn', 'Zoom in', (ctx) => ctx.engine.setZoom(ctx.engine.getZoom() * ZOOM_STEP), { keyText: 'Ctrl+=' }),
  engineCommand('zoomOut', 'Zoom out', (ctx) => ctx.engine.setZoom(ctx.engine.getZoom() / ZOOM_STEP), { keyText: 'Ctrl+-' }),
  engineCommand('fitAll', 'Fit drawing', (ctx) => ctx.engine.fitAll(), { keyText: 'Ctrl+Shift+H' }),
  engineCommand('clearCanvas', 'Clear canvas', (ctx) => ctx.openClear(), { icon: 'trash' }),
  engineCommand('saveDocument', 'Save', (ctx) => ctx.saveDocument?.(), {
    keyText: 'Ctrl+S',
    help: { keys: 'Ctrl + S', action: 'Save' },
  }),
  engineCommand('openDocument', 'Open', (ctx) => ctx.openDocument?.(), {
    keyText: 'Ctrl+O',
    help: { keys: 'Ctrl + O', action: 'Open' },
  }),
  engineCommand('export', 'Export', (ctx) => ctx.openExport?.(), {
    keyText: 'Ctrl+Shift+E',
    icon: 'export',
    help: { keys: 'Ctrl + Shift + E', action: 'Export' },
  }),
  engineCommand(
    'copyImage',
    'Copy as PNG',
    (ctx) => {
      const copy = ctx.copyImageToClipboard;
      if (!copy) return;
      void copy().then(
        (copied) => ctx.showToast(clipboardToasts[copied]),
        () => ctx.showToast(clipboardToasts.blocked),
      );
    },
    { keyText: 'Ctrl+Shift+C' },
  ),
  engineCommand(
    'print',
    'Print',
    (ctx) => {
      if (!ctx.printDrawing) return;
      const toast = printToasts[ctx.printDrawing(ctx.hasSelection ? 'selection' : 'full')];
      if (toast) ctx.showToast(toast);
    },
    { keyText: 'Ctrl+P' },
  ),
  {
    id: 'setScaleReference',
    label: 'Set as Scale Reference…',
    run: (ctx, target) => {
      if (target) ctx.openScaleDialog?.(target);
    },
  },
  {
    id: 'clearScale',
    label: 'Clear Scale',
    enabled: (ctx) => ctx.scaleActive,
    run: (ctx) => {
      ctx.engine.clearScale();
      ctx.showToast('Scale reference cleared');
    },
  },
];

export const commands: Readonly<Record<string, Command>> = Object.freeze(
  Object.fromEntries(commandList.map((c) => [c.id, c])),
);

export function command(id: string): Command {
  const c = commands[id];
  if (!c) throw new Error(`unknown command ${id}`);
  return c;
}

export const isEnabled = (c: Command, ctx: CommandContext): boolean => (c.enabled ? c.enabled(ctx) : true);

/** Runs a command when it is allowed now; answers whether it ran. */
export function runCommand(id: string, ctx: CommandContext, target?: unknown): boolean {
  const c = command(id);
  if (!isEnabled(c, ctx)) return false;
  c.run(ctx, target);
  return true;
}

/** A surface's handle on the table: the App binds it to its state of the moment. */
export interface CommandRunner {
  /** Runs the command when it is allowed now; answers whether it ran. */
  run(id: string, target?: unknown): boolean;
  isEnabled(id: string): boolean;
}

/** A runner over the context the App gives; without one (no engine yet) nothing runs. */
export function commandRunner(getContext: () => CommandContext | null): CommandRunner {
  return {
    run: (id, target) => {
      const ctx = getContext();
      return ctx !== null && runCommand(id, ctx, target);
    },
    isEnabled: (id) => {
      const ctx = getContext();
      return ctx !== null && isEnabled(command(id), ctx);
    },
  };
}

/** A toolbar title: the label and, where the command has one, its key in parentheses. */
export const commandTitle = (c: Command): string => (c.keyText ? `${c.label} (${c.keyText})` : c.label);

/** The toolbar's tool buttons in order; null is a separator. */
export interface ToolButton {
  id: ToolId | 'image';
  /** The command the button runs. */
  command: string;
  key: string;
  label: string;
  icon: IconName;
}

const toolbarOrder: (string | null)[] = [
  'tool.select',
  null,
  'tool.pencil',
  'tool.line',
  'tool.spline',
  'tool.arrow',
  null,
  'tool.rect',
  'tool.circle',
  'tool.triangle',
  'tool.diamond',
  'tool.polygon',
  'tool.ngon',
  'tool.frame',
  null,
  'tool.text',
  'insertImage',
  null,
  'tool.eraser',
];

export const toolButtons: readonly (ToolButton | null)[] = toolbarOrder.map((id) => {
  if (id === null) return null;
  const c = command(id);
  return { id: c.tool ?? 'image', command: c.id, key: c.keyText ?? '', label: c.label, icon: c.icon ?? 'select' };
});

export const toolButtonTitle = (b: ToolButton): string => `${b.label} (${b.key})`;

/** The shortcut help: four sections of rows, most of them a command's help line. */
export interface ShortcutSection {
  title: string;
  rows: HelpRow[];
}

const helpOf = (id: string): HelpRow => {
  const row = command(id).help;
  if (!row) throw new Error(`command ${id} has no help line`);
  return row;
};

export const shortcutSections: readonly ShortcutSection[] = [
  {
    title: 'Tools',
    rows: [
      'tool.select', 'tool.pencil', 'tool.line', 'tool.spline', 'tool.arrow', 'tool.rect', 'tool.circle',
      'tool.triangle', 'tool.text', 'tool.diamond', 'tool.polygon', 'tool.ngon', 'insertImage', 'tool.eraser',
    ].map(helpOf),
  },
  {
    title: 'Canvas',
    // Pan and wheel zoom are gestures of the engine itself, not commands.
    rows: [{ keys: 'Space + drag', action: 'Pan' }, { keys: 'Scroll', action: 'Zoom' }, helpOf('cycleGrid'), helpOf('toggleSmartSnap')],
  },
  {
    title: 'Edit',
    rows: ['undo', 'redo', 'copy', 'duplicate', 'selectAll', 'deleteSelection'].map(helpOf),
  },
  {
    title: 'File & View',
    rows: ['saveDocument', 'openDocument', 'export', 'toggleHelp'].map(helpOf),
  },
];

/** The canvas context menu's items, in order. */
export const contextMenuCommands: readonly Command[] = ['setScaleReference', 'clearScale'].map(command);
