// A restyle of plain values writes each element's new text from its last one, and its undo and
// redo give the elements the target's values instead of making them again. Elements changed since
// their texts were written go the long way (written and made again): both ways must give the same
// scene, byte for byte, after each restyle, its undo and its redo, the same history snapshots, and
// the same pixels once the view rests, which are those of a full redraw.
import { expect, test } from 'vitest';
import { ActiveSelection } from 'fabric';
import type { CanvasEngine } from '../index';
import { sceneLayer } from '../render/sceneLayer';
import { mixedSceneText, plainIds } from '../testing/copyFixture';
import { mountsForEachTest } from '../testing/mountEngine';
import type { Style } from '../core/types';

const mountSized = mountsForEachTest();
const mount = () => mountSized(900, 600);

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

/** The view once its redraw at rest is done. */
async function restedPixels(e: CanvasEngine): Promise<Uint8ClampedArray> {
  sceneLayer(e.canvas)!.restNow();
  for (let i = 0; i < 120 && !e.viewIsExact(); i++) await frame();
  expect(e.viewIsExact()).toBe(true);
  const el = e.canvas.getElement();
  return e.canvas.getContext().getImageData(0, 0, el.width, el.height).data;
}

function fullRedraw(e: CanvasEngine): Uint8ClampedArray {
  e.canvas.renderAll();
  const el = e.canvas.getElement();
  return e.canvas.getContext().getImageData(0, 0, el.width, el.height).data;
}

function differing(a: Uint8ClampedArray, b: Uint8ClampedArray): number {
  let n = 0;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) n++;
  return n;
}

/** Restyles, one after another, each committed as the properties panel commits it. */
const restyles: [string, Partial<Style>[]][] = [
  ['a stroke colour', [{ stroke: '#e03131' }]],
  ['a solid fill', [{ fill: '#2f9e44', fillHatch: 'solid' }]],
  ['no fill', [{ fill: 'none', fillHatch: 'none' }]],
  ['a hatch fill', [{ fill: '#1971c2', fillHatch: 'diagonal' }]],
  ['a hatch fill, a stroke colour over it, then a solid fill', [{ fill: '#1971c2', fillHatch: 'crosshatch' }, { stroke: '#f08c00' }, { fill: '#e03131', fillHatch: 'solid' }]],
  ['a stroke width', [{ strokeWidth: 6 }]],
  ['a dashed line', [{ lineStyle: 'dashed' }]],
  ['a dotted line, then a solid one again', [{ lineStyle: 'dotted' }, { lineStyle: 'solid' }]],
  ['an opacity', [{ opacity: 0.45 }]],
  ['a colour, width and opacity at once', [{ stroke: '#6741d9', strokeWidth: 1, opacity: 0.8 }]],
  ['the most sloppiness', [{ sloppiness: 2 }]],
  ['no sloppiness', [{ sloppiness: 0 }]],
  ['a font', [{ font: 'code' }]],
  ['a width, then a font, then a colour', [{ strokeWidth: 2 }, { font: 'aptos' }, { stroke: '#2f9e44' }]],
];

/** How the elements are selected before the restyles. */
const selections: [string, (e: CanvasEngine) => void][] = [
  ['every element', (e) => e.selectAll()],
  ['every element, nudged first', (e) => {
    e.selectAll();
    e.nudge(3, -2);
  }],
  ['the hand-drawn shapes, the text and the group', (e) => {
    const picked = e.canvas.getObjects().filter((o) => o.qpSloppy || o.qpKind === 'text' || o.qpKind === 'group');
    e.canvas.setActiveObject(new ActiveSelection(picked, { canvas: e.canvas }));
  }],
];

/** A write that changes nothing of the record, after which the history no longer holds the elements' texts. */
const forget = (e: CanvasEngine) => {
  for (const o of e.canvas.getObjects()) o.set('dirty', true);
};

async function outcome(text: string, select: (e: CanvasEngine) => void, steps: Partial<Style>[], longWay: boolean) {
  const e = mount();
  await e.loadSceneJSON(text);
  select(e);
  const scenes: string[] = [];
  const pixels: Uint8ClampedArray[] = [];
  /** Runs each step, the long way after forgetting every text, and keeps the scene after each and the view at rest after all. */
  const run = async (acts: (() => unknown)[]) => {
    for (const act of acts) {
      if (longWay) forget(e);
      await act();
      scenes.push(e.serialize());
    }
    const shown = await restedPixels(e);
    expect(differing(shown, fullRedraw(e))).toBe(0);
    pixels.push(shown);
  };
  await run(steps.map((partial) => () => e.setStyle(partial)));
  const stack = e.canvas.getObjects();
  const selected = e.getSelection().map((o) => stack.indexOf(o));
  await run(steps.map(() => () => e.undo()));
  await run(steps.map(() => () => e.redo()));
  const history = e.history.map(String);
  // One line per element, so that a difference shows as the elements that differ.
  const lines = (t: string) => plainIds(t).split('},{');
  return { selected, scenes: scenes.map(lines), history: history.map(lines), pixels };
}

const cases = restyles.flatMap(([name, steps]) => selections.map(([chosen, select]) => [name, chosen, steps, select] as const));

test.each(cases)('%s on %s: the same scenes, history and pixels as the long way', async (_, __, steps, select) => {
  const text = await mixedSceneText(mount());
  const long = await outcome(text, select, steps, true);
  const short = await outcome(text, select, steps, false);
  expect(short.selected).toEqual(long.selected);
  expect(short.scenes).toEqual(long.scenes);
  expect(short.history).toEqual(long.history);
  expect(short.pixels.map((p, i) => differing(p, long.pixels[i]))).toEqual([0, 0, 0]);
});

/** Each selected element made again at `level`, one replacement after another, selected again and committed. */
function oneAtATime(e: CanvasEngine, level: number) {
  const selected = e.getSelection();
  const ids = new Set(selected.map((o) => o.qpId));
  e.canvas.discardActiveObject();
  for (const el of selected) e.reSloppy(el, level);
  e.canvas.setActiveObject(new ActiveSelection(e.canvas.getObjects().filter((o) => ids.has(o.qpId)), { canvas: e.canvas }));
  e.commit();
}

test.each(selections)('a sloppiness change on %s puts each element made again where one replacement at a time puts it', async (_, select) => {
  const text = await mixedSceneText(mount());
  for (const levels of [[2], [0], [1, 0, 2]] as const) {
    const together = mount();
    const single = mount();
    for (const e of [together, single]) {
      await e.loadSceneJSON(text);
      select(e);
    }
    const start = together.serialize();
    const places = (e: CanvasEngine) => e.getSelection().map((o) => e.canvas.getObjects().indexOf(o));
    const chosen = places(together);
    single.seedCounter = together.seedCounter;
    for (const level of levels) {
      together.setStyle({ sloppiness: level });
      oneAtATime(single, level);
      expect(plainIds(together.serialize())).toEqual(plainIds(single.serialize()));
      // The elements made again are the selection, in the places of those they replace.
      expect(places(together)).toEqual([...chosen].sort((a, b) => a - b));
      const shown = await restedPixels(together);
      expect(differing(shown, fullRedraw(together))).toBe(0);
    }
    for (const _level of levels) await together.undo();
    expect(JSON.parse(together.serialize())).toEqual(JSON.parse(start));
  }
});
