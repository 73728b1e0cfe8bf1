// Undo and redo of a move, turn or mirror of many elements: rather than make every moved element
// again from its text, an element that differs from its target text only in where it stands is
// given the target's placement. It is kept only when it then writes exactly the target's text, so
// the scene is what a rebuild would show; any other element is left to be made again as before.
import type { Canvas, FabricObject } from 'fabric';
import { adoptText, elementText, type ElementText } from './historyRecords';

/** Plain values an element takes by `set` alone. */
const placementKeys = new Set(['left', 'top', 'angle', 'scaleX', 'scaleY', 'flipX', 'flipY', 'skewX', 'skewY']);

type Rec = Record<string, unknown>;

/** The placement values of `to` that differ from `from`, or null when anything else differs. */
function placementChange(from: Rec, to: Rec): Rec | null {
  const change: Rec = {};
  for (const key of new Set([...Object.keys(from), ...Object.keys(to)])) {
    const a = from[key];
    const b = to[key];
    if (a === b) continue;
    if (!placementKeys.has(key) || !(key in from) || !(key in to)) {
      // Objects (paths, members, styles) are equal when they write alike.
      if (typeof a === 'object' && typeof b === 'object' && JSON.stringify(a) === JSON.stringify(b)) continue;
      return null;
    }
    if (typeof a !== typeof b || (typeof b !== 'number' && typeof b !== 'boolean')) return null;
    change[key] = b;
  }
  return change;
}

/**
 * Places each element of `stored` that stands where `cells` (the target, bottom first) has a text
 * of the same element in another place, when both lists hold as many elements.
 */
export function placeInPlace(canvas: Canvas, stored: readonly FabricObject[], cells: readonly ElementText[]) {
  if (stored.length !== cells.length) return;
  for (let i = 0; i < stored.length; i++) {
    const o = stored[i];
    const cell = cells[i];
    // Written now if it changed since its last text (the plan that follows writes it anyway).
    const now = elementText(canvas, o);
    if (now === cell || now.text === cell.text) continue;
    const change = placementChange(JSON.parse(now.text) as Rec, JSON.parse(cell.text) as Rec);
    if (!change) continue;
    o.set(change);
    o.setCoords();
    adoptText(canvas, o, cell);
  }
}
