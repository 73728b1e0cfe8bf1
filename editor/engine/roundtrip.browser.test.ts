import { afterEach, expect, test } from 'vitest';
import { ActiveSelection, Group, type FabricObject, type IText } from 'fabric';
import type { CanvasEngine, ElementKind, Style, ToolId } from './index';
import { mountEngine, pngDataURL, type Mounted } from './testing/mountEngine';
import { click, drag, fire, key } from './testing/pointer';

let m: Mounted;
afterEach(() => m?.unmount());

function boxes(e: CanvasEngine, tool: ToolId, style: Partial<Style>, at: [number, number]) {
  e.setTool(tool);
  e.setStyle(style);
  drag(e, at, [at[0] + 60, at[1] + 40]);
}

/** Draws one element of every stored form through the engine's own tools and commands. */
async function drawEverything(e: CanvasEngine) {
  boxes(e, 'rect', { sloppiness: 0, fill: 'none', fillHatch: 'none' }, [20, 20]);
  boxes(e, 'circle', {}, [100, 20]);
  boxes(e, 'triangle', {}, [180, 20]);
  boxes(e, 'diamond', {}, [260, 20]);
  boxes(e, 'frame', {}, [340, 20]);
  boxes(e, 'ngon', { polygonSides: 5 }, [460, 40]);
  boxes(e, 'rect', { sloppiness: 1 }, [20, 120]);
  boxes(e, 'circle', { sloppiness: 2 }, [100, 120]);
  boxes(e, 'triangle', { sloppiness: 1 }, [180, 120]);
  boxes(e, 'rect', { sloppiness: 0, fill: '#ef4444', fillHatch: 'diagonal', lineStyle: 'dashed' }, [260, 120]);
  e.setStyle({ fill: 'none', fillHatch: 'none', lineStyle: 'solid' });

  e.setTool('polygon');
  click(e, 20, 220);
  click(e, 80, 220);
  click(e, 50, 270);
  click(e, 21, 221);
  e.setTool('line');
  click(e, 120, 220);
  click(e, 180, 260);
  key('Escape');
  e.setTool('spline');
  click(e, 200, 220);
  click(e, 240, 270);
  click(e, 280, 220);
  key('Escape');
  e.setTool('pencil');
  drag(e, [300, 220], [360, 260], {}, 8);
  e.setTool('pencil');
  click(e, 380, 240);
  e.setTool('arrow');
  click(e, 50, 40);
  fire(e, 'mousemove', 130, 40);
  click(e, 130, 40);
  e.setTool('text');
  click(e, 500, 300);
  const text = e.canvas.getObjects().at(-1) as IText;
  text.insertChars('two\nlines', undefined, 0);
  text.exitEditing();
  e.setTool('select');
  await e.addImage(pngDataURL(20, 10), 600, 300);
  const [a, b] = e.canvas.getObjects().filter((o) => o.qpKind === 'line' || o.qpKind === 'spline');
  e.canvas.setActiveObject(new ActiveSelection([a, b], { canvas: e.canvas }));
  e.group();
}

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
