// Everything that learns of an element's property writes, in the order each hears of one: the
// kept drawing first (it notes where the element painted while the old value is in place), then
// the undo history's texts, the multiple selection's border plans, a restyle's record of what it
// did not write, and the snap boxes.
import { watchPropertyWrites } from '../library/propertyWrites';
import { notePaintedWrite } from '../render/sceneLayer';
import { noteRecordedWrite } from '../history/historyRecords';
import { noteMemberWrite } from '../selection/largeSelection';
import { noteRestyleWrite } from '../history/styleRecords';
import { forgetWrittenBox } from '../tools/snapBoxes';

let watching = false;

/** Registers the watchers once, before the first canvas. */
export function watchElementWrites() {
  if (watching) return;
  watching = true;
  watchPropertyWrites(notePaintedWrite);
  watchPropertyWrites(noteRecordedWrite);
  watchPropertyWrites(noteMemberWrite);
  watchPropertyWrites(noteRestyleWrite);
  watchPropertyWrites(forgetWrittenBox);
}
