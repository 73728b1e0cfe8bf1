// A group's record holds each member's record as the member writes it in the group: everything
// but its placement is what the member writes once let go. Ungrouping ten thousand members then
// need not write them all again.
import type { FabricObject, Group } from 'fabric';
import { assumeText, unchangedText } from './historyRecords';
import { itemSpans, keySpans } from '../model/recordText';

/** The texts of the members of `g` within its own, when the history holds the group's text as it stands. */
export function memberTexts(g: Group): string[] | null {
  const cell = unchangedText(g);
  if (!cell) return null;
  const span = keySpans(cell.text, ['objects'])?.[0];
  const items = span && itemSpans(cell.text, span);
  const members = g.getObjects();
  if (!items || items.length !== members.length || members.some((m) => m.excludeFromExport)) return null;
  return items.map((s) => cell.text.slice(s.start, s.end));
}

/**
 * Gives the members `g` let go of their texts from the group's (`texts`, taken before): their
 * placement values are checked, and `left` and `top` written anew, when the history next asks.
 */
export function letGoWithTexts(members: readonly FabricObject[], texts: readonly string[] | null) {
  if (texts === null || texts.length !== members.length) return;
  members.forEach((m, i) => assumeText(m, texts[i]));
}
