// Undo and redo of a move, turn or mirror of many elements: rather than make every moved element
// again from its text, the element that stands where the target has a text of it is given the
// target's placement. It is kept only when it then writes exactly the target's text, so the scene
// is what a rebuild would show; any other element is left to be made again as before (the plan
// that follows keeps only elements whose texts are the target's).
import type { Canvas, FabricObject } from 'fabric';
import { adoptText, unchangedText, type ElementText } from './historyRecords';

/** Plain values an element takes by `set` alone. */
const placementKeys = ['left', 'top', 'angle', 'scaleX', 'scaleY', 'flipX', 'flipY', 'skewX', 'skewY'] as const;

/**
 * Places each element of `stored` that differs from the text at its place in `cells` (the target,
 * bottom first) when both lists hold as many elements and the text is of the same element.
 */
export function placeInPlace(canvas: Canvas, stored: readonly FabricObject[], cells: readonly ElementText[]) {
  if (stored.length !== cells.length) return;
  for (let i = 0; i < stored.length; i++) {
    const o = stored[i];
    const cell = cells[i];
    const known = unchangedText(o);
    if (known === cell || known?.text === cell.text) continue;
    const target = JSON.parse(cell.text) as Record<string, unknown>;
    if (target.qpId !== o.qpId || target.type !== (o.constructor as { type?: string }).type) continue;
    const bag = o as unknown as Record<string, unknown>;
    for (const key of placementKeys) {
      const v = target[key];
      if ((typeof v === 'number' || typeof v === 'boolean') && bag[key] !== v) o.set(key, v);
    }
    o.setCoords();
    adoptText(canvas, o, cell);
  }
}
