import { afterEach, describe, expect, test } from 'vitest';
import { Circle, Ellipse, FabricImage, FabricText, Group, IText, Line, Path, Polygon, Polyline, Rect, Textbox, Triangle, type FabricObject } from 'fabric';
import type { CanvasEngine } from '../index';
import { drawEverything } from '../testing/everyForm';
import records from '../testing/everyForm.records.json';
import { mountEngine, type Mounted } from '../testing/mountEngine';

let m: Mounted | undefined;
afterEach(() => {
  m?.unmount();
  m = undefined;
});

type Bag = Record<string, unknown>;
const defaultsOf = (o: object) => (o.constructor as unknown as { getDefaults(): Bag }).getDefaults();

/** The scene text with the random element ids numbered in order of appearance. */
function numberedIds(text: string): string {
  const ids = [...text.matchAll(/"qpId":"([^"]*)"/g)].map((x) => x[1]);
  ids.forEach((id, i) => {
    text = text.split(`"${id}"`).join(`"id${i}"`);
  });
  return text;
}

/** Every element and group member with each default of its class as a value of its own, as the library leaves them. */
function ownAllDefaults(objects: FabricObject[]) {
  for (const o of objects) {
    const bag = o as unknown as Bag;
    for (const key of [...Object.keys(defaultsOf(o)), 'controls']) if (!Object.hasOwn(bag, key)) bag[key] = bag[key];
    if (o instanceof Group) ownAllDefaults(o.getObjects());
  }
}

function pixels(e: CanvasEngine) {
  e.canvas.discardActiveObject();
  e.canvas.renderAll();
  const el = e.canvas.getElement();
  return e.canvas.getContext().getImageData(0, 0, el.width, el.height).data;
}

describe('element defaults held by the classes', () => {
  // The expected text was written by the library's own per-element defaults, before they moved.
  test('every stored form writes the record texts it wrote before, when drawn and when loaded', async () => {
    m = mountEngine();
    await drawEverything(m.engine);
    const expected = JSON.stringify(records);
    const text = m.engine.serialize();
    expect(numberedIds(text)).toBe(expected);
    await m.engine.loadSceneJSON(text);
    expect(numberedIds(m.engine.serialize())).toBe(expected);
  });

  test('elements draw and write the same with every default made their own', async () => {
    m = mountEngine();
    const e = m.engine;
    await drawEverything(e);
    const text = e.serialize();
    const before = pixels(e);
    expect(before.some((v) => v !== 0)).toBe(true);
    ownAllDefaults(e.canvas.getObjects());
    const after = pixels(e);
    let differing = 0;
    for (let i = 0; i < before.length; i++) if (before[i] !== after[i]) differing++;
    expect(differing).toBe(0);
    expect(e.serialize()).toBe(text);
  });

  const made: [string, () => FabricObject][] = [
    ['Rect', () => new Rect({ width: 10, height: 10 })],
    ['Ellipse', () => new Ellipse({ rx: 5, ry: 4 })],
    ['Circle', () => new Circle({ radius: 5 })],
    ['Triangle', () => new Triangle({ width: 10, height: 10 })],
    ['Path', () => new Path('M 0 0 L 10 10')],
    ['Polygon', () => new Polygon([{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 5, y: 8 }])],
    ['Polyline', () => new Polyline([{ x: 0, y: 0 }, { x: 10, y: 4 }])],
    ['Line', () => new Line([0, 0, 10, 10])],
    ['FabricText', () => new FabricText('ab')],
    ['IText', () => new IText('ab')],
    ['Textbox', () => new Textbox('ab')],
    ['Group', () => new Group([new Rect({ width: 4, height: 4 })])],
    ['FabricImage', () => new FabricImage(document.createElement('canvas'))],
  ];

  test.each(made)('a new %s reads every default of its class, and a write stays its own', (_, make) => {
    const a = make() as unknown as Bag;
    const b = make() as unknown as Bag;
    const defaults = defaultsOf(a);
    expect(Object.keys(defaults).length).toBeGreaterThan(40);
    for (const [key, value] of Object.entries(defaults)) if (!Object.hasOwn(a, key)) expect(a[key], key).toEqual(value);
    (a as unknown as FabricObject).set({ stroke: '#123456', strokeDashArray: [3, 2], cornerColor: 'red' });
    expect([b.stroke, b.strokeDashArray, b.cornerColor]).toEqual([defaults.stroke, defaults.strokeDashArray, defaults.cornerColor]);
    expect(Object.hasOwn(a, 'stroke')).toBe(true);
    // One set of handles serves the class; an element given its own keeps them to itself.
    expect(a.controls).toBe(b.controls);
    a.controls = {};
    expect(Object.keys(b.controls as object).length).toBeGreaterThan(0);
  });

  test('the library leaves out defaults as before where asked to', () => {
    const r = new Rect({ width: 10, height: 20, fill: 'red', includeDefaultValues: false });
    const written = r.toObject() as unknown as Bag;
    expect(Object.keys(written).sort()).toEqual(['fill', 'height', 'left', 'top', 'type', 'version', 'width']);
  });
});
