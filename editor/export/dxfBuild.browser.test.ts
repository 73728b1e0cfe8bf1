import { Circle, Ellipse, FabricImage, Group, IText, Line, Path, Polygon, Rect, type Canvas, type FabricObject } from 'fabric';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { buildArrow } from '../engine/tools/arrows';
import { buildDXF } from './dxfBuild';
import { dxfEntities, dxfLayers, header, vertices } from './testing/dxf';
import { makeCanvas } from './testing/fixtures';

let canvas: Canvas;
beforeEach(() => {
  canvas = makeCanvas();
});
afterEach(async () => {
  await canvas.dispose();
});

const tl = { originX: 'left', originY: 'top' } as const;
function add<T extends FabricObject>(obj: T, kind?: string): T {
  obj.set({ qpId: 'xxxxxxxx', ...(kind ? { qpKind: kind } : {}) });
  canvas.add(obj);
  return obj;
}
const own = () => dxfLayers(buildDXF(canvas).text).filter((l) => l.name !== '0').map((l) => l.name);

test('an empty drawing is a valid AC1021 file with nothing of its own', () => {
  const r = buildDXF(canvas);
  expect([r.exported, r.skipped]).toEqual([0, 0]);
  expect(header(r.text, 'ACADVER')).toBe('AC1021');
  expect(header(r.text, 'INSUNITS')).toBe('0');
  expect(dxfEntities(r.text)).toEqual([]);
  expect(own()).toEqual([]);
  expect(r.text.trim().endsWith('EOF')).toBe(true);
});

test('pictures and frames are skipped and declare no layer', () => {
  const img = new FabricImage(document.createElement('canvas'), { width: 10, height: 10 });
  add(img, 'image');
  add(new Rect({ ...tl, width: 50, height: 50 }), 'frame');
  const r = buildDXF(canvas);
  expect([r.exported, r.skipped]).toEqual([0, 2]);
  expect(dxfEntities(r.text)).toEqual([]);
  expect(own()).toEqual([]);
});

test('rectangle: closed polyline through its box corners, y negated, on "Rectangles"', () => {
  add(new Rect({ ...tl, left: 10, top: 20, width: 30, height: 40, strokeWidth: 0 }), 'rect');
  const [e] = dxfEntities(buildDXF(canvas).text);
  expect(e.type).toBe('LWPOLYLINE');
  expect(e.get(8)).toBe('Rectangles');
  expect(e.get(70)).toBe('1');
  expect(vertices(e)).toEqual([[10, -20], [40, -20], [40, -60], [10, -60]]);
  expect(dxfLayers(buildDXF(canvas).text).find((l) => l.name === 'Rectangles')?.color).toBe(3);
});

test.each([
  { name: 'near-round ellipse → CIRCLE r 50', w: 100, h: 100.8, type: 'CIRCLE', codes: { 40: 50 } },
  { name: 'taller ellipse → ELLIPSE along y, ratio 50/51', w: 100, h: 102, type: 'ELLIPSE', codes: { 11: 0, 21: 51, 40: 50 / 51, 41: 0, 42: 2 * Math.PI } },
])('$name', ({ w, h, type, codes }) => {
  add(new Ellipse({ ...tl, left: 0, top: 0, rx: w / 2, ry: h / 2, strokeWidth: 0 }), 'circle');
  const [e] = dxfEntities(buildDXF(canvas).text);
  expect(e.type).toBe(type);
  expect(e.get(8)).toBe('Circles');
  expect(Number(e.get(10))).toBeCloseTo(50, 9);
  expect(Number(e.get(20))).toBeCloseTo(-h / 2, 9);
  for (const [code, v] of Object.entries(codes)) expect(Number(e.get(Number(code)))).toBeCloseTo(v, 9);
});

test('text: lower-left of its box, height = font size × vertical scale', () => {
  const t = add(new IText('Hello', { ...tl, left: 5, top: 10, fontSize: 20, scaleY: 1.5 }), 'text');
  const box = t.getBoundingRect();
  const [e] = dxfEntities(buildDXF(canvas).text);
  expect(e.type).toBe('TEXT');
  expect(e.get(1)).toBe('Hello');
  expect(Number(e.get(40))).toBe(30);
  expect(Number(e.get(10))).toBeCloseTo(box.left, 9);
  expect(Number(e.get(20))).toBeCloseTo(-(box.top + box.height), 9);
});

test('a text of several lines becomes one TEXT per line, no line breaks in a value', () => {
  add(new IText('one\ntwo', { ...tl, left: 0, top: 0, fontSize: 10 }), 'text');
  const texts = dxfEntities(buildDXF(canvas).text).filter((e) => e.type === 'TEXT');
  expect(texts.map((e) => e.get(1))).toEqual(['one', 'two']);
  expect(Number(texts[0].get(20))).toBeGreaterThan(Number(texts[1].get(20)));
});

test('straight line and path end points, through the element transform', () => {
  add(new Line([0, 100, 100, 0], { strokeWidth: 1 }), 'line');
  add(new Path('M 0 0 C 10 10 20 10 30 0 Q 40 -10 50 0 Z', { left: 200, top: 200, angle: 0 }), 'rect');
  add(new Path('M 0 0 L 10 0 L 10 10', {}), 'circle');
  const [line, rectPath, circlePath] = dxfEntities(buildDXF(canvas).text);
  expect(line.get(8)).toBe('Lines');
  expect(vertices(line).map((p) => p.map((n) => Math.round(n * 1e9) / 1e9))).toEqual([[0, -100], [100, 0]]);
  expect(rectPath.get(70)).toBe('1');
  expect(vertices(rectPath)).toHaveLength(3);
  // A hand-drawn circle is a path of a kind that is not closed.
  expect(circlePath.get(70)).toBe('0');
  expect(circlePath.get(8)).toBe('Circles');
});

test('polygons of three kinds share one "Polygons" layer, declared once; unknown kinds go to "Plotch"', () => {
  const pts = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 5, y: 8 }];
  add(new Path('M 0 10 L 5 0 L 10 10 Z'), 'triangle');
  add(new Polygon(pts), 'diamond');
  add(new Path('M 0 10 L 5 0 L 10 10 Z'), 'triangle');
  add(new Polygon(pts), 'weird');
  add(new Polygon(pts));
  expect(own()).toEqual(['Polygons', 'Plotch']);
  const r = buildDXF(canvas);
  expect(r.exported).toBe(5);
  expect(dxfEntities(r.text).map((e) => e.get(8))).toEqual(['Polygons', 'Polygons', 'Polygons', 'Plotch', 'Plotch']);
});

test('polygon points carry the element transform', () => {
  add(new Polygon([{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }], { left: 100, top: 50, ...tl, strokeWidth: 0, scaleX: 2 }), 'polygon');
  const [e] = dxfEntities(buildDXF(canvas).text);
  expect(vertices(e)).toEqual([[100, -50], [120, -50], [120, -60]]);
});

test('arrows and groups are written through their members and counted once', () => {
  const shaft = new Path('M 0 0 L 100 0');
  const cap = new Polygon([{ x: 100, y: -5 }, { x: 110, y: 0 }, { x: 100, y: 5 }]);
  add(new Group([shaft, cap]), 'arrow');
  add(new Group([new Rect({ width: 10, height: 10 }), new Circle({ radius: 5, left: 30 })]), 'group');
  const r = buildDXF(canvas);
  expect([r.exported, r.skipped]).toEqual([2, 0]);
  const layersOf = dxfEntities(r.text).map((e) => `${e.type}@${e.get(8)}`);
  expect(layersOf).toEqual(['LWPOLYLINE@Arrows', 'LWPOLYLINE@Arrows', 'LWPOLYLINE@Plotch', 'CIRCLE@Plotch']);
});

test('hidden elements and guides are neither written nor counted; a failing rule is skipped', () => {
  add(new Rect({ width: 10, height: 10, visible: false }), 'rect');
  add(new Line([0, 0, 10, 10], { _isGuide: true, selectable: false, evented: false }));
  const broken = add(new Rect({ width: 10, height: 10 }), 'rect');
  broken.getBoundingRect = () => {
    throw new Error('broken');
  };
  add(new Circle({ radius: 3 }), 'pencil');
  const r = buildDXF(canvas);
  expect([r.exported, r.skipped]).toEqual([1, 1]);
  expect(dxfEntities(r.text).map((e) => e.type)).toEqual(['CIRCLE']);
  // The failing element's layer is declared all the same.
  expect(own()).toEqual(['Rectangles', 'Pencil']);
});

test('each closed arrowhead is its own closed polyline on "Arrows", around the shaft\'s ends', () => {
  // A level arrow from (0, 0) to (200, 0): its caps point along the x axis.
  const arrow = buildArrow({ x1: 0, y1: 0, x2: 200, y2: 0, stroke: '#fff', strokeWidth: 3, startCap: 'closed', endCap: 'closed' });
  add(arrow, 'arrow');
  const r = buildDXF(canvas);
  expect([r.exported, r.skipped]).toEqual([1, 0]);
  const es = dxfEntities(r.text);
  expect(es.map((e) => `${e.type}@${e.get(8)}:${e.get(70)}`)).toEqual(['LWPOLYLINE@Arrows:0', 'LWPOLYLINE@Arrows:1', 'LWPOLYLINE@Arrows:1']);
  const mean = (vs: number[][]) => vs.reduce((t, v) => t + v[0], 0) / vs.length;
  const [start, end] = es.slice(1).map(vertices).sort((p, q) => mean(p) - mean(q));
  for (const [cap, outwards] of [[start, -1], [end, 1]] as const) {
    expect(cap).toHaveLength(3);
    // The apex lies on the shaft's axis, beyond the shaft's end; the base is square to the shaft.
    const apex = [...cap].sort((p, q) => outwards * (q[0] - p[0]))[0];
    expect(apex[1]).toBeCloseTo(0, 6);
    expect(outwards * (apex[0] - (outwards > 0 ? 200 : 0))).toBeGreaterThan(0);
    const base = cap.filter((v) => v !== apex);
    expect(base[0][0]).toBeCloseTo(base[1][0], 6);
    expect(base[0][1]).toBeCloseTo(-base[1][1], 6);
    expect(Math.abs(base[0][1])).toBeGreaterThan(1);
  }
});

test('layers use the solid line type, named "Continuous" in its own record too', () => {
  add(new Rect({ ...tl, width: 10, height: 10 }), 'rect');
  const text = buildDXF(canvas).text;
  expect(dxfLayers(text).map((l) => [l.name, l.lineType])).toEqual([['0', 'Continuous'], ['Rectangles', 'Continuous']]);
  expect(text).not.toMatch(/\nCONTINUOUS\r?\n/);
  expect(text).toMatch(/\nLTYPE\n[\s\S]*?\n2\nContinuous\n/);
});
