// A duplicate reads each copy's record, and the text of most copies, from the texts the history
// holds of their sources. An element changed since its text was written is copied the long way,
// written and made again: both ways must give the same scene, byte for byte, after the duplicate
// and after its undo and redo, with the same elements selected.
import { expect, test } from 'vitest';
import type { CanvasEngine } from '../index';
import { copySelections, mixedSceneText, mixedSceneTypes, plainIds } from '../testing/copyFixture';
import { mountsForEachTest } from '../testing/mountEngine';
import type { SceneData } from '../core/types';

const mount = mountsForEachTest();

async function fixtureText(): Promise<string> {
  return mixedSceneText(mount());
}

async function outcome(text: string, select: (e: CanvasEngine) => void, changedFirst: boolean) {
  const e = mount();
  await e.loadSceneJSON(text);
  select(e);
  // A write that changes nothing of the record, after which the history no longer holds the text.
  if (changedFirst) for (const o of e.getSelection()) o.set('dirty', true);
  const steps = e.history.length;
  await e.duplicateSelection();
  expect(e.history.length).toBe(steps + 1);
  const stack = e.canvas.getObjects();
  const selected = e.getSelection().map((o) => stack.indexOf(o));
  const scenes = [e.serialize()];
  await e.undo();
  scenes.push(e.serialize());
  await e.redo();
  scenes.push(e.serialize(), e.toSceneText());
  // One line per element, so that a difference shows as the elements that differ.
  return { selected, scenes: plainIds(scenes.join('\n')).split('},{') };
}

test.each(copySelections)('duplicate of %s: the same scene from the history\'s texts as from the elements', async (_, select) => {
  const text = await fixtureText();
  expect((JSON.parse(text) as SceneData).objects.map((o) => o.type)).toEqual(mixedSceneTypes);
  const long = await outcome(text, select, true);
  const short = await outcome(text, select, false);
  expect(short.selected).toEqual(long.selected);
  expect(short.scenes).toEqual(long.scenes);
});
