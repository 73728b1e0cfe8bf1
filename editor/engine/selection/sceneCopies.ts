// Copies of elements as they stand in the scene, for duplicate, copy and paste. A copy is made
// from its source's record as a load makes elements; where the history holds the source's text,
// the record is read from it, and a duplicate's copy takes its text from it as well: writing ten
// thousand elements costs several times as much as reading their texts.
import { ActiveSelection, util, type FabricObject } from 'fabric';
import { writesItsRecord } from '../model/faithfulRecords';
import { assumeText, ElementText, ownValuesText, placementKeys, placementSpansOf, placementValues } from '../history/historyRecords';
import { withKeyValues, withSpanValues } from '../model/recordText';
import { makeElements } from '../model/sceneData';
import { savedProperties } from '../core/tables';

const props = [...savedProperties];

// Under test every record read from a kept text is checked against the element written anew, so
// that a change that slipped past the history's change marks fails the test that copied it.
const checkRecords = import.meta.env.MODE === 'test';

/**
 * The record `el.toObject` gives: from `text`, the history's text of `el`, where that holds (it
 * holds every value but the placement ones, which the element's own values replace).
 */
function recordOf(el: FabricObject, cell: ElementText | undefined): object {
  if (cell === undefined) return el.toObject(props);
  const r = JSON.parse(cell.text) as Record<string, unknown>;
  const values = placementValues(el);
  for (let i = 0; i < placementKeys.length; i++) {
    if (!(placementKeys[i] in r)) return el.toObject(props);
    r[placementKeys[i]] = values[i];
  }
  if (checkRecords && JSON.stringify(r) !== JSON.stringify(el.toObject(props))) {
    throw new Error('A copy\'s record read from its source\'s kept text differs from the source: it changed without being marked');
  }
  return r;
}

/**
 * A copy of the element as it stands in the scene, also when it is a member of a multiple selection.
 * It is made from its record as a load makes elements: the library's own copy would turn the
 * program's records that carry a `type` (a hand-drawn shape's origin) into canvas objects.
 */
async function sceneClone(el: FabricObject): Promise<FabricObject> {
  const [copy] = await makeElements({ objects: [el.toObject(props)] });
  if (!copy) throw new Error(`a ${el.type} could not be copied`);
  return placedCopy(el, copy);
}

function placedCopy(el: FabricObject, copy: FabricObject): FabricObject {
  if (el.group instanceof ActiveSelection) util.addTransformToObject(copy, el.group.calcTransformMatrix());
  copy.setCoords();
  return copy;
}

/** Copies of elements, with the texts of their sources that the history holds (see `ownValuesText`). */
export interface SceneCopies {
  copies: FabricObject[];
  texts: (ElementText | undefined)[];
}

/**
 * Copies of the elements, made from their records in one go as a load makes a scene: ten
 * thousand separate makings cost several times as much. Where one cannot be made, they are made
 * one at a time again, so the error names the element's type.
 */
export async function sceneClones(els: FabricObject[]): Promise<SceneCopies> {
  const texts = els.map(ownValuesText);
  const copies = await makeElements({ objects: els.map((el, i) => recordOf(el, texts[i])) });
  if (copies.length !== els.length) return { copies: await Promise.all(els.map(sceneClone)), texts: els.map(() => undefined) };
  return { copies: copies.map((copy, i) => placedCopy(els[i], copy)), texts };
}

/**
 * Gives each copy that is on the canvas, placed and given its id, its source's text with the id
 * changed, as the text it writes but for its placement (see `assumeText`).
 */
export function takeSourceTexts({ copies, texts }: SceneCopies) {
  copies.forEach((c, i) => {
    const cell = texts[i];
    if (cell === undefined || c.qpKind === 'frame' || !writesItsRecord(c)) return;
    const text = cell.text;
    // A bound end is bound anew or let go in the copy: such a copy is written.
    if (text.includes('"qpStartBind":') || text.includes('"qpEndBind":')) return;
    const own = withKeyValues(text, new Map([['qpId', c.qpId]]));
    // An id as long as the source's moves no other value in the text.
    if (own !== null) assumeText(c, own, own.length === text.length ? placementSpansOf(cell) : undefined);
  });
}

/** Every placement value, by its place in `placementKeys`. */
const allPlacement = placementKeys.map((_, i) => i);

/**
 * The record text each copy writes now (`JSON.stringify(copy.toObject(...))`). A copy made from
 * its source's text, which writes its record again, differs from that text in its placement alone
 * (its selection's transform applied to it): the text with its placement values put in is read,
 * not written, and keeps where those values stand.
 */
export function copyTexts({ copies, texts }: SceneCopies): ElementText[] {
  return copies.map((c, i) => {
    const cell = texts[i];
    const spans = cell !== undefined && writesItsRecord(c) ? placementSpansOf(cell) : null;
    if (!spans) return new ElementText(JSON.stringify(c.toObject(props)));
    const placed = withSpanValues(cell!.text, spans, allPlacement, placementValues(c));
    const text = new ElementText(placed.text);
    text.spans = placed.spans;
    return text;
  });
}

/** Copies made from copied texts (`texts`, as `copyTexts` gave them, each the record it was made from), with those texts as their sources'. */
export function pastedCopies(copies: FabricObject[], texts: readonly ElementText[]): SceneCopies {
  return { copies, texts: copies.length === texts.length ? [...texts] : copies.map(() => undefined) };
}
