// Record texts across a restyle. A change of colour, fill, width, line style or opacity writes a
// handful of plain values into each element: its new text is its last one with those values
// written in, and a step through the history gives the element the values of the target's text,
// rather than making it again. Writing or making ten thousand elements costs many times that.
import { config, util, type ActiveSelection, type FabricObject } from 'fabric';
import { carriedText, keptText, knownText, movedWithin, placementKeys, type ElementText } from './historyRecords';
import { keySpans, withValueTexts, withValueTextsAt } from '../model/recordText';

/** The values a restyle of this kind writes: each one the element's own, written as its record writes it. */
export const styleKeys = ['stroke', 'fill', 'strokeWidth', 'opacity', 'strokeDashArray'] as const;
export type StyleKey = (typeof styleKeys)[number];

/** A solid line style leaves the dash pattern out of the record (see solidDash); another one puts it back just after the width. */
const placeOfMissing: Record<string, string> = { strokeDashArray: 'strokeWidth' };

const isFiller = (v: unknown): v is { toObject(): object } => !!v && typeof (v as { toObject?: unknown }).toObject === 'function';

/**
 * The JSON text of `o`'s value of `key` as its record writes it; undefined when the record leaves
 * the key out, null when the value is no plain one (a pattern or a gradient).
 */
export function styleValueText(o: FabricObject, key: StyleKey): string | undefined | null {
  const v = (o as unknown as Record<string, unknown>)[key];
  switch (key) {
    case 'stroke':
    case 'fill':
      return isFiller(v) ? null : JSON.stringify(v);
    case 'strokeWidth':
    case 'opacity':
      return JSON.stringify(util.toFixed(v as number, config.NUM_FRACTION_DIGITS));
    case 'strokeDashArray':
      return v === undefined ? undefined : v === null ? 'null' : JSON.stringify((v as number[]).concat());
  }
}

/**
 * The restyle under way: its elements, the keys it writes, the elements that took other writes
 * as well, and those moved within the multiple selection (as laying it out again moves them).
 */
interface Watching {
  members: ReadonlySet<FabricObject>;
  keys: ReadonlySet<string>;
  other: Set<FabricObject>;
  moved: Map<FabricObject, ActiveSelection>;
}
let watching: Watching | null = null;

// Any other write (a value the restyle does not know of, or into a member of a group) leaves the
// element, and the groups that hold it, to be written in full.
export function noteRestyleWrite(el: FabricObject, key: string) {
  const w = watching;
  if (w === null || key === 'dirty' || (w.keys.has(key) && w.members.has(el))) return;
  const within = w.members.has(el) ? movedWithin(el, key) : null;
  if (within) w.moved.set(el, within);
  else for (let p: FabricObject | undefined = el; p; p = p.parent) w.other.add(p);
}

const valuesOf = (o: FabricObject, keys: readonly StyleKey[]) => keys.map((k) => (o as unknown as Record<string, unknown>)[k]);

/**
 * Runs `restyle`, which writes new values of `keys` (and nothing else) into each of `elements`,
 * and gives each element that was unchanged before its new text from its old one. `fillerText`:
 * the record's text of the pattern the restyle gives, alike for every element it gives it to.
 */
export function restyleKept(elements: readonly FabricObject[], keys: readonly StyleKey[], restyle: () => void, fillerText?: () => string | undefined) {
  const kept = elements.map((o) => keptText(o));
  const before = elements.map((o) => valuesOf(o, keys));
  const was = watching;
  watching = { members: new Set(elements), keys: new Set(keys), other: new Set(), moved: new Map() };
  const { other, moved } = watching;
  try {
    restyle();
  } finally {
    watching = was;
  }
  let filler: string | undefined | null = null;
  elements.forEach((o, i) => {
    const k = kept[i];
    if (!k || other.has(o)) return;
    const after = valuesOf(o, keys);
    const values = new Map<string, string | undefined>();
    for (let j = 0; j < keys.length; j++) {
      if (after[j] === before[i][j]) continue;
      let text = styleValueText(o, keys[j]);
      if (text === null) {
        if (filler === null) filler = fillerText?.();
        text = filler;
        if (text === undefined) return;
      }
      values.set(keys[j], text);
    }
    const next = values.size ? withValueTexts(k.cell.text, values, placeOfMissing) : k.cell.text;
    if (next !== null) carriedText(o, k, next, moved.get(o));
  });
}

const OPEN_BRACE = 123;
const spannedKeys: readonly string[] = [...placementKeys, ...styleKeys];
const isPlacement = new Set<string>(placementKeys);
/**
 * The last of those keys in every record: reading stops there. A key found only past it (which
 * no record has) would show as a difference in the rest of the text, never be missed.
 */
const LAST_KEY = 'skewY';

/**
 * Gives `o`, whose text is `now`, the values of `target` when the two differ in placement and
 * restyled values alone; `o` then writes the target's text. An element painted with a pattern is
 * left to be made again: a pattern made from its record paints from the decoded picture of its
 * tile, which may differ in the last bit of a colour from the tile it was painted from.
 */
export function restyledLike(o: FabricObject, now: ElementText, target: ElementText): boolean {
  if (isFiller(o.fill) || isFiller(o.stroke)) return false;
  const a = keySpans(now.text, spannedKeys, LAST_KEY);
  const b = a && keySpans(target.text, spannedKeys, LAST_KEY);
  if (!a || !b) return false;
  const changed = new Map<string, string | undefined>();
  for (let i = 0; i < spannedKeys.length; i++) {
    const s = a[i];
    const t = b[i];
    if (!s && !t) continue;
    if (!t && isPlacement.has(spannedKeys[i])) return false;
    const value = t && target.text.slice(t.start, t.end);
    if (!s || value !== now.text.slice(s.start, s.end)) changed.set(spannedKeys[i], value);
  }
  // Apart from those values the texts must be the same, character for character.
  if (withValueTextsAt(now.text, spannedKeys, a, changed, placeOfMissing) !== target.text) return false;
  const values = new Map<string, unknown>();
  for (const [key, text] of changed) {
    // A pattern or a gradient is made from its record as a load makes it.
    if (text !== undefined && text.charCodeAt(0) === OPEN_BRACE) return false;
    // A key the target leaves out is the dash of a solid line style, which is none at all.
    values.set(key, text === undefined ? undefined : JSON.parse(text));
  }
  const bag = o as unknown as Record<string, unknown>;
  for (const [key, v] of values) if (bag[key] !== v) o.set(key, v);
  if (values.has('strokeWidth') || placementKeys.some((k) => values.has(k))) o.setCoords();
  knownText(o, target);
  return true;
}
