// The selection commands give on a very large scene exactly what they give on a small one: the
// large scene is many copies of a small one stacked in place, and after every step its scene data,
// cut back into those copies, must equal the small scene's, copy by copy.
import { afterEach, expect, test } from 'vitest';
import { IText, Path } from 'fabric';
import { addBoundPair, addDrawnShapes, type DrawnShape } from '../testing/diagramTestKit';
import type { CanvasEngine } from '../index';
import { mountEngine, type Mounted } from '../testing/mountEngine';
import type { ElementRecord, SceneData } from '../core/types';

let mounted: Mounted[] = [];
afterEach(() => {
  for (const m of mounted) m.unmount();
  mounted = [];
});

/** Copies of the small scene in the large one: enough for more elements than one slice of adds holds. */
const COPIES = 600;

/** The small scene: clean and hand-drawn shapes, a line, a text and an arrow bound to two squares. */
function smallSceneText(): string {
  const m = mountEngine(400, 300);
  mounted.push(m);
  const e = m.engine;
  const shapes: DrawnShape[] = [
    ['rect', 0, 20, 200],
    ['rect', 1, 120, 200],
    ['circle', 1, 220, 200],
    ['diamond', 2, 320, 200],
    ['triangle', 0, 420, 200],
  ];
  addDrawnShapes(e, shapes, 80, 60);
  const line = new Path('M 0 320 L 90 380', { fill: '', stroke: '#f0f0f4', strokeWidth: 3 });
  e.tag(line, 'line');
  const text = new IText('note', { left: 200, top: 340, fontSize: 20, fill: '#f0f0f4', fontFamily: e.fontFamily() });
  e.tag(text, 'text');
  e.canvas.add(line, text);
  addBoundPair(e, 40, 420);
  e.tool = 'select';
  return e.serialize();
}

/** The scene data with every element id (and every binding naming one) given `tag`, so each copy has its own. */
function withIds(text: string, tag: string): ElementRecord[] {
  const retagged = text.replace(/"(qpId|id)":"([^"]+)"/g, (_, key: string, id: string) => `"${key}":"${id.slice(0, 4)}${tag}"`);
  return (JSON.parse(retagged) as SceneData).objects;
}

function sceneOf(text: string, copies: number): string {
  const objects: ElementRecord[] = [];
  for (let i = 0; i < copies; i++) objects.push(...withIds(text, String(i).padStart(4, '0')));
  return JSON.stringify({ version: '7.3.1', objects, background: 'transparent' });
}

/** How the large scene's elements fall into the copies after a step. */
type Layout = 'blocks' | 'copiesAfter' | 'membersOfOne';

function cut(objects: ElementRecord[], copies: number, layout: Layout): ElementRecord[][] {
  const blocks = (list: ElementRecord[]) => {
    const size = list.length / copies;
    expect(Number.isInteger(size)).toBe(true);
    return Array.from({ length: copies }, (_, i) => list.slice(i * size, (i + 1) * size));
  };
  if (layout === 'blocks') return blocks(objects);
  if (layout === 'copiesAfter') {
    const half = objects.length / 2;
    const sources = blocks(objects.slice(0, half));
    const made = blocks(objects.slice(half));
    return sources.map((s, i) => [...s, ...made[i]]);
  }
  expect(objects).toHaveLength(1);
  const [group] = objects;
  return blocks(group.objects as ElementRecord[]).map((members) => [{ ...group, objects: members }]);
}

/** Ids named by their order of first appearance: copies name theirs alike, and duplicates get fresh ones. */
function plainIds(objects: ElementRecord[]): string {
  const names = new Map<string, string>();
  return JSON.stringify(objects).replace(/"(qpId|id)":"([^"]+)"/g, (_, key: string, id: string) => {
    if (!names.has(id)) names.set(id, `#${names.size}`);
    return `"${key}":"${names.get(id)}"`;
  });
}

type Step = [name: string, run: (e: CanvasEngine) => unknown, layout: Layout];

const selectAll: Step = ['select all', (e) => e.selectAll(), 'blocks'];
const undo = (layout: Layout): Step => ['undo', (e) => e.undo(), layout];
const redo = (layout: Layout): Step => ['redo', (e) => e.redo(), layout];

const sequences: [string, Step[]][] = [
  ['arrow-key moves', [selectAll, ['move right', (e) => e.nudge(1, 0), 'blocks'], ['move down by 10', (e) => e.nudge(0, 10), 'blocks'], undo('blocks'), redo('blocks')]],
  ['duplicate', [selectAll, ['duplicate', (e) => e.duplicateSelection(), 'copiesAfter'], undo('blocks'), redo('copiesAfter')]],
  ['group and ungroup', [
    selectAll, ['group', (e) => e.group(), 'membersOfOne'], undo('blocks'), redo('membersOfOne'),
    ['ungroup', (e) => {
      e.canvas.setActiveObject(e.canvas.getObjects()[0]);
      e.ungroup();
    }, 'blocks'],
    undo('membersOfOne'),
  ]],
  ['delete', [selectAll, ['delete', (e) => e.deleteSelection(), 'blocks'], undo('blocks'), redo('blocks')]],
];

/** After each step: the scene cut into the copies, each with plain ids, and how many elements are selected per copy. */
async function outcomes(small: string, copies: number, steps: Step[]) {
  const m = mountEngine(400, 300);
  mounted.push(m);
  const e = m.engine;
  await e.loadSceneJSON(sceneOf(small, copies));
  const out: { step: string; copies: string[]; selected: number }[] = [];
  for (const [step, run, layout] of steps) {
    await run(e);
    const parts = cut(e.toSceneJSON().objects, copies, layout);
    // a group holds every copy's members: it is one selected element in any scene
    const selected = e.getSelection().length / (layout === 'membersOfOne' ? 1 : copies);
    out.push({ step, copies: parts.map(plainIds), selected });
  }
  m.unmount();
  mounted = mounted.filter((x) => x !== m);
  return out;
}

test.each(sequences)('%s on every element of a large scene gives, copy by copy, what it gives on a small one', async (_, steps) => {
  const small = smallSceneText();
  const one = await outcomes(small, 1, steps);
  const many = await outcomes(small, COPIES, steps);
  expect(many.map((o) => o.step)).toEqual(one.map((o) => o.step));
  many.forEach((o, i) => {
    expect(o.selected, o.step).toBe(one[i].selected);
    const differing = o.copies.findIndex((c) => c !== one[i].copies[0]);
    expect(differing, `${o.step}: first copy that differs`).toBe(-1);
  });
}, 600000);
