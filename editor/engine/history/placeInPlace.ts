// Undo and redo of a move, turn, mirror or restyle of many elements: rather than make every changed
// element again from its text, the element that stands where the target has a text of it is given
// the target's placement (and restyled values). It is kept only when it then writes exactly the
// target's text, so the scene is what a rebuild would show; any other element is left to be made
// again as before (the plan that follows keeps only elements whose texts are the target's).
import type { Canvas, FabricObject } from 'fabric';
import { adoptText, knownText, placementKeys, placementSpansOf, unchangedText, type ElementText } from './historyRecords';
import { sameBesides } from '../model/recordText';
import { restyledLike } from './styleRecords';

/**
 * Gives `o` the placement values of `target` when its text `now` differs from the target's only
 * in those: it then writes the target's text without being written to check (its text is its
 * record with these values as they are given, and the target's are as the record writes them).
 */
function placedLike(o: FabricObject, now: ElementText, target: ElementText): boolean {
  const spans = placementSpansOf(now);
  const targetSpans = spans && placementSpansOf(target);
  if (!spans || !targetSpans || !sameBesides(now.text, spans, target.text, targetSpans)) return false;
  const bag = o as unknown as Record<string, unknown>;
  placementKeys.forEach((key, i) => {
    const v = JSON.parse(target.text.slice(targetSpans[i].start, targetSpans[i].end)) as number | boolean;
    if (bag[key] !== v) o.set(key, v);
  });
  o.setCoords();
  knownText(o, target);
  return true;
}

/**
 * Whether the two texts differ past the placement values, where the record holds the element's
 * own content (a path, a polygon's points, a group's members): neither a placement nor a restyle
 * makes the one text the other then, and the element is made again (a sloppiness change, for one,
 * gives every hand-drawn element new outlines).
 */
function contentDiffers(now: ElementText, target: ElementText): boolean {
  const a = placementSpansOf(now);
  const b = a && placementSpansOf(target);
  if (!a || !b) return false;
  const from = (spans: readonly { end: number }[]) => spans.reduce((end, s) => Math.max(end, s.end), 0);
  const atA = from(a);
  const atB = from(b);
  return now.text.length - atA !== target.text.length - atB || now.text.slice(atA) !== target.text.slice(atB);
}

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
    if (known && placedLike(o, known, cell)) continue;
    if (known && contentDiffers(known, cell)) continue;
    if (known && restyledLike(o, known, cell)) continue;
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
