// Every change this program makes to the canvas library, installed in this order before the
// first canvas is built. Each goes through `replaceMember` or `addMember` (./patch), which check
// the member and note it; `installedChanges.json` beside this file is the list a test holds them
// to. Changes to each canvas the engine builds are made by its constructor, through the same helper.
import { shareDefaults } from './sharedDefaults';
import { holdPathsCompactly } from '../model/compactPaths';
import { testOnScreenByBox } from './offscreen';
import { trimPaintingCosts } from './painting';
import { measurePathsExactly } from './pathBounds';
import { leaveOutSolidDash } from './solidDash';
import { fillHandDrawnPolygons } from './handDrawnFill';
import { splitAsciiPlainly } from './graphemes';
import { layOutTextsLinearly } from '../render/textLayout';
import { drawTextLinesInView } from '../render/textDraw';
import { hookPropertyWrites } from './propertyWrites';
import { strokeLongPathsInPieces } from './longStrokes';
import { noteLayerSteps } from '../render/fastPaint';
import { followTyping } from '../render/typingRedraws';
import { followMembership } from '../render/membershipRedraws';
import { followMembersForTexts } from '../history/historyRecords';
import { handleLargeSets } from './largeSets';
import { emptyGroupsWhole } from './chunks';
import { writeMadeOptionsDirectly } from '../model/directMake';
import { drawPicturesFromBitmaps } from '../render/pictureBitmaps';
import { handleLargeSelections } from '../selection/largeSelection';
import { cutTextsByCopying, insertLinesAtOnceWhileEditing } from './textEditing';

export { libraryChanges } from './patch';

let installed = false;

/** Installs every change to the canvas library's classes, once. */
export function installLibraryChanges() {
  if (installed) return;
  installed = true;
  shareDefaults();
  holdPathsCompactly();
  testOnScreenByBox();
  trimPaintingCosts();
  measurePathsExactly();
  leaveOutSolidDash();
  fillHandDrawnPolygons();
  splitAsciiPlainly();
  layOutTextsLinearly();
  drawTextLinesInView();
  hookPropertyWrites();
  strokeLongPathsInPieces();
  // The fast element drawing stands in for the layer's steps as changed above.
  noteLayerSteps();
  followTyping();
  followMembership();
  followMembersForTexts();
  handleLargeSets();
  emptyGroupsWhole();
  writeMadeOptionsDirectly();
  drawPicturesFromBitmaps();
  handleLargeSelections();
  cutTextsByCopying();
  insertLinesAtOnceWhileEditing();
}
