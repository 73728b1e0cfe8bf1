// Copy reads its copies' texts from the texts the history holds of their sources, and paste gives
// the pasted elements the copied texts. An element changed since its text was written is copied
// the long way (made again and written), and a clipboard text the engine did not write is pasted
// the long way (its elements written at the commit): every way must give the same clipboard text
// and the same scene, byte for byte, after the paste and after its undo and redo, with the same
// elements selected.
import { expect, test } from 'vitest';
import type { CanvasEngine } from '../index';
import { copySelections, mixedSceneText, plainIds } from '../testing/copyFixture';
import { mountsForEachTest } from '../testing/mountEngine';

const mount = mountsForEachTest();

/** Which ways the copy and the paste go. */
interface Roads {
  /** The selected elements' history texts are dropped first. */
  changedFirst: boolean;
  /** The clipboard text is one the engine did not write itself (the same records, a space after). */
  foreignClip: boolean;
}

const long: Roads = { changedFirst: true, foreignClip: true };
const roads: [string, Roads][] = [
  ['copied and pasted from the texts', { changedFirst: false, foreignClip: false }],
  ['copied from the texts, pasted the long way', { changedFirst: false, foreignClip: true }],
  ['copied the long way, pasted from the texts', { changedFirst: true, foreignClip: false }],
];

/** One line per element, so that a difference shows as the elements that differ. */
const lines = (texts: string[]) => plainIds(texts.join('\n')).split('},{');

async function outcome(text: string, select: (e: CanvasEngine) => void, how: Roads, cut: boolean) {
  const e = mount();
  await e.loadSceneJSON(text);
  select(e);
  // A write that changes nothing of the record, after which the history no longer holds the text.
  if (how.changedFirst) for (const o of e.getSelection()) o.set('dirty', true);
  await (cut ? e.cut() : e.copy());
  const clip = e.clip!;
  if (how.foreignClip) e.clip = `${clip} `;
  const steps = e.history.length;
  await e.paste();
  expect(e.history.length).toBe(steps + 1);
  const stack = e.canvas.getObjects();
  const selected = e.getSelection().map((o) => stack.indexOf(o));
  const scenes = [e.serialize(), e.toSceneText()];
  await e.undo();
  scenes.push(e.serialize());
  await e.redo();
  scenes.push(e.serialize(), e.toSceneText());
  // A second paste of the same clipboard, over the first.
  await e.paste(true);
  scenes.push(e.serialize(), e.toSceneText());
  return { clip: lines([clip]), selected, scenes: lines(scenes) };
}

const cases = [false, true].flatMap((cut) => copySelections.flatMap(([what, select]) => roads.map(([road, how]) => [
  `${cut ? 'cut' : 'copy'} of ${what}, ${road}`, select, how, cut,
] as const)));

test.each(cases)('%s: the same clipboard and scene as the long way', async (_, select, how, cut) => {
  const text = await mixedSceneText(mount());
  const expected = await outcome(text, select, long, cut);
  const got = await outcome(text, select, how, cut);
  expect(got.clip).toEqual(expected.clip);
  expect(got.selected).toEqual(expected.selected);
  expect(got.scenes).toEqual(expected.scenes);
});
