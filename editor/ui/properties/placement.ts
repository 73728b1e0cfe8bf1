// Where the floating views go: the properties panel beside the selection, a row's popover
// under (or over) its row, the tool strip's form. Plain arithmetic over window rectangles.
import type { ScreenBounds } from '../../engine/core/types';

export const PANEL_WIDTH = 252;
export const PANEL_MARGIN = 16;
export const PANEL_DEFAULT_HEIGHT = 240;

/** The part of the window a floating panel may cover: inside the margins, between the toolbar and the status bar. */
export interface PanelRoom { left: number; top: number; right: number; bottom: number; }

export function panelRoom(
  windowWidth: number,
  windowHeight: number,
  toolbarHeight: number,
  statusBarHeight: number,
  margin = PANEL_MARGIN,
): PanelRoom {
  return { left: margin, top: toolbarHeight + margin, right: windowWidth - margin, bottom: windowHeight - statusBarHeight - margin };
}

/** The tallest the panel may be in the room; it scrolls inside beyond. */
export const panelMaxHeight = (room: PanelRoom): number => Math.max(0, room.bottom - room.top);

const overlaps = (a: ScreenBounds, b: ScreenBounds) =>
  a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

/**
 * The panel hugs the room's right edge, level with the selection. Where it would cover the
 * selection (a text being typed, a shape just drawn) it stands beside the selection's left
 * side instead, else under or over it; only a selection that leaves no such room is covered.
 */
export function panelPosition(
  bounds: ScreenBounds,
  height: number,
  room: PanelRoom,
  width = PANEL_WIDTH,
  gap = PANEL_MARGIN,
): { top: number; left: number } {
  const edge = Math.max(room.left, room.right - width);
  const centre = (bounds.top + bounds.bottom) / 2;
  const level = Math.max(room.top, Math.min(centre - height / 2, room.bottom - height));
  const at = (left: number, top: number) => ({ top, left });
  const clear = (p: { top: number; left: number }) =>
    !overlaps({ left: p.left, top: p.top, right: p.left + width, bottom: p.top + height }, bounds);

  const beside = at(edge, level);
  if (clear(beside)) return beside;
  const leftOf = bounds.left - gap - width;
  if (leftOf >= room.left) return at(Math.min(edge, leftOf), level);
  const under = bounds.bottom + gap;
  if (under + height <= room.bottom) return at(edge, under);
  const over = bounds.top - gap - height;
  if (over >= room.top) return at(edge, over);
  return beside;
}

export interface Rect { left: number; top: number; right: number; bottom: number; }

/**
 * A popover drops 4 px under its row, starting at the row's left; it moves left to stay inside
 * the window, and opens upwards when there is room above but not below.
 */
export function popoverPosition(
  row: Rect,
  size: { width: number; height: number },
  windowWidth: number,
  windowHeight: number,
  gap = 4,
  margin = 8,
): { left: number; top: number } {
  const left = Math.max(margin, Math.min(row.left, windowWidth - margin - size.width));
  const below = row.bottom + gap;
  if (below + size.height <= windowHeight - margin) return { left, top: below };
  const above = row.top - gap - size.height;
  if (above >= margin) return { left, top: above };
  // Room on neither side: the roomier one, held inside the window.
  const top = windowHeight - row.bottom > row.top ? below : above;
  return { left, top: Math.max(margin, Math.min(top, windowHeight - margin - size.height)) };
}

/** The tool strip's forms, roomiest first; the last wraps into a second row and so always fits. */
export const stripForms = ['full', 'short', 'wrapped'] as const;
export type StripForm = (typeof stripForms)[number];

/** The form to show after measuring `form`: it stays when its one line fits, else the next is tried. */
export function nextStripForm(form: StripForm, lineWidth: number, room: number): StripForm {
  const i = stripForms.indexOf(form);
  return lineWidth <= room || i === stripForms.length - 1 ? form : stripForms[i + 1];
}
