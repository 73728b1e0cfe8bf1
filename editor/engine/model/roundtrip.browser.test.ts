import { afterEach, expect, test } from 'vitest';
import { Group, type FabricObject } from 'fabric';
import type { ElementKind } from '../index';
import { drawEverything } from '../testing/everyForm';
import { mountEngine, type Mounted } from '../testing/mountEngine';

let m: Mounted;
afterEach(() => m?.unmount());

test('every stored form, drawn with the tools, survives serialise, load, serialise as the same text', async () => {
  m = mountEngine();
  const e = m.engine;
  await drawEverything(e);
  const kinds = new Set<string | undefined>();
  const collect = (os: FabricObject[]) => os.forEach((o) => {
    kinds.add(o.qpKind);
    if (o instanceof Group && o.qpKind === 'group') collect(o.getObjects());
  });
  collect(e.canvas.getObjects());
  const expected: ElementKind[] = ['rect', 'circle', 'triangle', 'diamond', 'frame', 'polygon', 'line', 'spline', 'pencil', 'arrow', 'text', 'image', 'group'];
  for (const k of expected) expect(kinds.has(k), k).toBe(true);
  const types = new Set(JSON.parse(e.serialize()).objects.map((r: { type: string }) => r.type));
  expect([...types].sort()).toEqual(['Circle', 'Ellipse', 'Group', 'IText', 'Image', 'Path', 'Polygon', 'Rect']);

  const first = e.serialize();
  await e.loadSceneJSON(first);
  expect(e.serialize()).toBe(first);
  await e.loadSceneJSON(JSON.parse(first));
  expect(e.serialize()).toBe(first);
  expect(e.history.map(String)).toEqual([first]);
});
