// Texts of the status bar, as plain functions of the values it shows.
import type { GridMode } from '../engine/core/types';

export const gridGlyphs: Readonly<Record<GridMode, string>> = { off: '○', dot: '⠿', line: '⊞' };

const SELECT_WITH_SELECTION = 'Drag to move · handles to resize · corner to rotate';
const SELECT_EMPTY = 'Click to select · drag to marquee';
const BOX_HINT = 'Drag to draw · Shift = constrain · Alt = from centre';

const hints: Readonly<Record<string, string>> = {
  line: 'Click to chain straight segments · Shift = constrain angle · double-click or Enter to finish',
  spline: 'Click to place points for a smooth curve · Shift = hard corner · double-click or Enter to finish',
  arrow: 'Click start, click end · Shift = constrain angle',
  frame: 'Drag to draw a slide frame · name it in Properties · export via Frames',
  pencil: 'Drag to draw freehand · slow/press = thicker',
  text: 'Click to place text · Esc to confirm',
  eraser: 'Click or drag over elements to erase',
  polygon: 'Click vertices · double-click or near start to close',
  ngon: 'Click centre · drag out radius',
};

/** The read-only view draws nothing: every drag pans and the wheel zooms. */
export const READ_ONLY_HINT = 'Drag to pan · scroll to zoom';

export function toolHint(tool: string, hasSelection: boolean): string {
  const id = tool.toLowerCase();
  if (id === 'select') return hasSelection ? SELECT_WITH_SELECTION : SELECT_EMPTY;
  return Object.hasOwn(hints, id) ? hints[id] : BOX_HINT;
}

/** Nearest integer with halves toward +infinity; never "-0". */
export function roundHalfUp(v: number): number {
  const r = Math.floor(v + 0.5);
  return r === 0 ? 0 : r;
}

export const formatCursor = (x: number, y: number): string => `${roundHalfUp(x)}, ${roundHalfUp(y)}`;

export const formatZoom = (zoom: number): string => `${roundHalfUp(zoom * 100)}%`;

export const formatCount = (count: number): string => `${count} el${count === 1 ? '' : 's'}`;
