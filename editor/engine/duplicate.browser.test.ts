// A duplicate reads each copy's record, and the text of most copies, from the texts the history
// holds of their sources. An element changed since its text was written is copied the long way,
// written and made again: both ways must give the same scene, byte for byte, after the duplicate
// and after its undo and redo, with the same elements selected.
import { afterEach, expect, test } from 'vitest';
import { ActiveSelection } from 'fabric';
import type { CanvasEngine } from './index';
import { mixedSceneText, plainIds } from './testing/mixedScene';
import { mountEngine, type Mounted } from './testing/mountEngine';
import type { SceneData } from './types';

let mounted: Mounted[] = [];
afterEach(() => {
  for (const m of mounted) m.unmount();
  mounted = [];
});

function mount(): CanvasEngine {
  const m = mountEngine();
  mounted.push(m);
  return m.engine;
}

/** The mixed scene's text, drawn on an engine of its own. */
const fixtureText = () => mixedSceneText(mount());

const selectAll = (e: CanvasEngine) => e.selectAll();
const turned = (e: CanvasEngine) => {
  e.selectAll();
  e.canvas.getActiveObject()!.set({ angle: 33.3, scaleX: 0.71, scaleY: 1.3 });
  e.commit();
};

/** How the elements are selected before the duplicate. */
const selections: [string, (e: CanvasEngine) => void][] = [
  ['every element, just selected', selectAll],
  ['every element, moved as a drag moves them', (e) => {
    e.selectAll();
    const sel = e.canvas.getActiveObject()!;
    sel.set({ left: sel.left + 10.123456789, top: sel.top - 3.3333333 });
    sel.setCoords();
    e.commit();
  }],
  ['every element, nudged', (e) => {
    e.selectAll();
    e.nudge(7, -2);
  }],
  ['every element, turned and scaled', turned],
  ['every element, turned and scaled, then let go and selected again', (e) => {
    turned(e);
    e.canvas.discardActiveObject();
    e.commit();
    e.selectAll();
  }],
  ['every element, moved and not yet committed', (e) => {
    e.selectAll();
    const sel = e.canvas.getActiveObject()!;
    sel.set({ left: sel.left + 30.5, top: sel.top + 5.25 });
    sel.setCoords();
  }],
  ['the arrow and one of its shapes', (e) => {
    const arrow = e.canvas.getObjects().find((o) => o.qpKind === 'arrow')!;
    const shape = e.canvas.getObjects().find((o) => o.qpId === arrow.qpStartBind?.id)!;
    e.canvas.setActiveObject(new ActiveSelection([shape, arrow], { canvas: e.canvas }));
  }],
  ['a hand-drawn shape alone', (e) => {
    e.canvas.setActiveObject(e.canvas.getObjects().find((o) => o.qpSloppy)!);
  }],
];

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

test.each(selections)('duplicate of %s: the same scene from the history\'s texts as from the elements', async (_, select) => {
  const text = await fixtureText();
  expect((JSON.parse(text) as SceneData).objects.map((o) => o.type)).toEqual(
    ['Rect', 'Path', 'Path', 'Path', 'Path', 'Rect', 'Path', 'IText', 'Group', 'Rect', 'Rect', 'Group', 'Image'],
  );
  const long = await outcome(text, select, true);
  const short = await outcome(text, select, false);
  expect(short.selected).toEqual(long.selected);
  expect(short.scenes).toEqual(long.scenes);
});
