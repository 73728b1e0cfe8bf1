import { afterEach, describe, expect, test } from 'vitest';
import { ActiveSelection, Circle, Group, FabricImage, IText, Line, Path, Pattern, Polygon, Rect, type FabricObject } from 'fabric';
import type { ElementRecord, SceneData } from '../index';
import { mountEngine, pngDataURL, type Mounted } from '../testing/mountEngine';

let m: Mounted;
afterEach(() => m?.unmount());

const commonKeys = [
  'type', 'version', 'originX', 'originY', 'left', 'top', 'width', 'height', 'fill', 'stroke', 'strokeWidth',
  'strokeDashArray', 'strokeLineCap', 'strokeDashOffset', 'strokeLineJoin', 'strokeUniform', 'strokeMiterLimit',
  'scaleX', 'scaleY', 'angle', 'flipX', 'flipY', 'opacity', 'shadow', 'visible', 'backgroundColor', 'fillRule',
  'paintFirst', 'globalCompositeOperation', 'skewX', 'skewY',
];

const typeKeys: Record<string, string[]> = {
  Rect: ['rx', 'ry'],
  Ellipse: ['rx', 'ry'],
  Circle: ['radius', 'startAngle', 'endAngle', 'counterClockwise'],
  Triangle: [],
  Line: ['x1', 'x2', 'y1', 'y2'],
  Path: ['path'],
  Polygon: ['points'],
  Group: ['subTargetCheck', 'interactive', 'layoutManager', 'objects'],
  IText: ['text', 'fontSize', 'fontWeight', 'fontFamily', 'fontStyle', 'lineHeight', 'charSpacing', 'textAlign', 'styles',
    'underline', 'overline', 'linethrough', 'textBackgroundColor', 'direction', 'pathStartOffset', 'pathSide', 'pathAlign',
    'textDecorationThickness'],
  Image: ['cropX', 'cropY', 'src', 'crossOrigin', 'filters'],
};

async function hatchPattern() {
  const tile = document.createElement('canvas');
  tile.width = tile.height = 8;
  const ctx = tile.getContext('2d')!;
  ctx.fillStyle = '#c0c0c0';
  ctx.fillRect(0, 0, 4, 4);
  return new Pattern({ source: tile, repeat: 'repeat', patternTransform: [0.5, 0, 0, 0.5, 0, 0] });
}

/** One element of every stored form, made as the tools make them. */
async function drawEveryKind(m: Mounted) {
  const e = m.engine;
  const add = (o: FabricObject, kind: Parameters<typeof e.tag>[1]) => {
    e.tag(o, kind);
    e.canvas.add(o);
    e.commit();
    return o;
  };
  e.finalize(new Path('M 10.123456 20 L 40 60', { fill: '', stroke: '#f0f0f4', strokeWidth: 3, strokeLineCap: 'round', strokeLineJoin: 'round', strokeDashArray: undefined }), 'line');
  e.finalize(new Path('M 0 0 L 30 5 L 20 20 Z', { fill: '#f0f0f4', stroke: '', strokeWidth: 1, strokeLineJoin: 'round' }), 'pencil');
  e.finalize(new Circle({ left: 300, top: 300, radius: 2, fill: '#f0f0f4', stroke: null }), 'pencil');
  add(new Rect({ left: 10.123456, top: 20, width: 100, height: 50, originX: 'left', originY: 'top', rx: 14, ry: 14, fill: await hatchPattern(), stroke: '#fff', strokeWidth: 3, strokeLineJoin: 'round', strokeDashArray: undefined }), 'rect');
  add(new Rect({ left: 400, top: 20, width: 200, height: 120, originX: 'left', originY: 'top', fill: 'transparent', stroke: 'rgba(139,92,246,0.55)', strokeWidth: 1, strokeDashArray: [6, 4], strokeUniform: true, qpFrameName: 'Frame 1', qpFrameIndex: 1 }), 'frame');
  const { Ellipse } = await import('fabric');
  add(new Ellipse({ left: 50, top: 200, rx: 30, ry: 20, originX: 'left', originY: 'top', fill: 'transparent', stroke: '#fff' }), 'circle');
  const tri = new Path('M 5 0 L 10 10 L 0 10 Z', { left: 10, top: 300, originX: 'left', originY: 'top' });
  tri.qpPoly = [{ x: 5, y: 0 }, { x: 10, y: 10 }, { x: 0, y: 10 }];
  tri.qpRoundedPoly = true;
  add(tri, 'triangle');
  const rough = new Path('M 0 0 C 1 2 3 4 50 50 Z', { left: 600, top: 300, originX: 'left', originY: 'top' });
  rough.qpSloppy = { level: 1, kind: 'poly', pts: [{ x: 0, y: 0 }, { x: 50, y: 50 }], seed: 7 };
  rough.qpOrigin = { type: 'rect', w: 50, h: 50, r: 14 };
  add(rough, 'rect');
  e.finalize(new Polygon([{ x: 1.123456, y: 2 }, { x: 30, y: 2 }, { x: 15, y: 40 }], { fill: 'transparent', stroke: '#fff' }), 'polygon');
  add(new IText('two\nlines', { left: 500, top: 500, fontFamily: "'Merrowscript', 'Comic Sans MS', cursive", fontSize: 16, fill: '#f0f0f4' }), 'text');
  const img = await FabricImage.fromURL(pngDataURL(8, 6));
  img.set({ left: 700, top: 100, originX: 'left', originY: 'top', scaleX: 0.5, scaleY: 0.5 });
  add(img, 'image');
  const shaft = new Line([0, 0, 100, 50], { stroke: '#fff', strokeWidth: 3 });
  const cap = new Polygon([{ x: 100, y: 50 }, { x: 90, y: 40 }, { x: 88, y: 52 }], { fill: '#fff' });
  const arrow = new Group([shaft, cap], { subTargetCheck: false, interactive: false });
  arrow.qpArrow = { x1: 0, y1: 0, x2: 100, y2: 50, startCap: 'none', endCap: 'closed' };
  arrow.qpEndBind = { id: 'abcdefgh', point: 'left' };
  add(arrow, 'arrow');
  const inner = new Rect({ left: 0, top: 0, width: 10, height: 10 });
  e.tag(inner, 'rect');
  add(new Group([inner, new Circle({ radius: 5, left: 30, top: 30 })], { subTargetCheck: false, interactive: false }), 'group');
}

const records = (m: Mounted): ElementRecord[] => JSON.parse(JSON.stringify(m.engine.toSceneJSON())).objects;

describe('writing', () => {
  test('each record holds the common keys and its type\'s keys, own properties only where held', async () => {
    m = mountEngine();
    await drawEveryKind(m);
    for (const r of records(m)) {
      const keys = new Set(Object.keys(r));
      const expected = [...commonKeys, ...typeKeys[r.type as string]].filter((k) => !(k === 'strokeDashArray' && r.strokeDashArray === undefined));
      for (const k of expected) expect(keys.has(k), `${r.type} ${k}`).toBe(true);
      const own = [...keys].filter((k) => !expected.includes(k));
      for (const k of own) expect(k, `${r.type} has ${k}`).toMatch(/^qp/);
      expect(r.version).toBe('7.3.1');
    }
  });

  test.each([
    ['4-decimal rounding of placement', (rs: ElementRecord[]) => rs[3].left, 10.1235],
    ['path numbers unrounded', (rs: ElementRecord[]) => (rs[0].path as unknown[][])[0][1], 10.123456],
    ['polygon points unrounded', (rs: ElementRecord[]) => (rs[8].points as { x: number }[])[0].x, 1.123456],
    ['a solid line style leaves no dash key', (rs: ElementRecord[]) => 'strokeDashArray' in rs[3], false],
    ['a frame has its dashes', (rs: ElementRecord[]) => rs[4].strokeDashArray, [6, 4]],
    ['origin of a box shape', (rs: ElementRecord[]) => [rs[3].originX, rs[3].originY], ['left', 'top']],
    ['group layout', (rs: ElementRecord[]) => rs[11].layoutManager, { type: 'layoutManager', strategy: 'fit-content' }],
    ['member own properties written', (rs: ElementRecord[]) => ((rs[12].objects as ElementRecord[])[0].qpKind), 'rect'],
    ['pattern record', (rs: ElementRecord[]) => { const f = rs[3].fill as Record<string, unknown>; return [f.type, f.repeat, f.offsetX, f.patternTransform]; }, ['pattern', 'repeat', 0, [0.5, 0, 0, 0.5, 0, 0]]],
  ])('%s', async (_name, pick, expected) => {
    m = mountEngine();
    await drawEveryKind(m);
    expect(pick(records(m))).toEqual(expected);
  });

  test('members of a multiple selection are written with their scene placement', () => {
    m = mountEngine();
    const e = m.engine;
    const a = new Rect({ left: 10, top: 20, width: 10, height: 10, originX: 'left', originY: 'top' });
    const b = new Rect({ left: 100, top: 50, width: 10, height: 10, originX: 'left', originY: 'top' });
    e.canvas.add(a, b);
    const sel = new ActiveSelection([a, b], { canvas: e.canvas });
    e.canvas.setActiveObject(sel);
    sel.set({ left: sel.left + 7, top: sel.top + 3 });
    sel.setCoords();
    expect(records(m).map((r) => [r.left, r.top])).toEqual([[17, 23], [107, 53]]);
  });

  test('guides and the previews of a gesture are left out', () => {
    m = mountEngine();
    const e = m.engine;
    const kept = new Rect({ width: 5, height: 5 });
    const guide = new Line([0, 0, 10, 10]);
    guide._isGuide = true;
    const temp = new Rect({ width: 9, height: 9 });
    const ghost = new Path('M 0 0 L 5 5');
    e.canvas.add(kept, guide, temp, ghost);
    // a shape's preview, then a line's preview under a pan
    e.gesture = { kind: 'box', start: { x: 0, y: 0 }, preview: temp };
    expect(records(m).map((r) => [r.type, r.width])).toEqual([['Rect', 5], ['Path', 5]]);
    e.gesture = { kind: 'pan', last: { x: 0, y: 0 }, under: { kind: 'line', points: [], preview: ghost } };
    expect(records(m).map((r) => [r.type, r.width])).toEqual([['Rect', 5], ['Rect', 9]]);
    expect(e.count()).toBe(4);
    expect([guide, temp, ghost].map((o) => o.excludeFromExport)).toEqual([false, false, false]);
  });
});

describe('round trip', () => {
  test('serialise, load, serialise: the same text, twice over; own records stay plain', async () => {
    m = mountEngine();
    await drawEveryKind(m);
    const first = m.engine.serialize();
    await m.engine.loadSceneJSON(first);
    const second = m.engine.serialize();
    expect(second).toBe(first);
    await m.engine.loadSceneJSON(JSON.parse(second) as SceneData);
    expect(m.engine.serialize()).toBe(first);
    const rough = m.engine.canvas.getObjects()[7];
    expect(rough.qpOrigin).toEqual({ type: 'rect', w: 50, h: 50, r: 14 });
    expect(Object.getPrototypeOf(rough.qpOrigin)).toBe(Object.prototype);
    const arrow = m.engine.canvas.getObjects()[11] as Group;
    expect(arrow.getObjects().map((o) => o.constructor.name)).toEqual([Line.name, Polygon.name]);
  });

  test('loaded records are the elements\' own copies', async () => {
    m = mountEngine();
    const data: SceneData = { version: '7.3.1', background: 'transparent', objects: [{ type: 'Path', path: [['M', 0, 0], ['L', 1, 1]], qpSloppy: { level: 1, kind: 'poly', pts: [{ x: 0, y: 0 }], seed: 1 } }, { type: 'Polygon', points: [{ x: 0, y: 0 }, { x: 5, y: 5 }, { x: 0, y: 5 }] }] };
    await m.engine.loadSceneJSON(data);
    const [path, poly] = m.engine.canvas.getObjects() as [FabricObject, Polygon];
    expect(path.qpSloppy).toEqual(data.objects[0].qpSloppy);
    expect(path.qpSloppy).not.toBe(data.objects[0].qpSloppy);
    expect(poly.points).not.toBe(data.objects[1].points);
  });

  test('reader defaults and alternative type spellings', async () => {
    m = mountEngine();
    await m.engine.loadSceneJSON({ objects: [{ type: 'rect', width: 10, height: 10 }, { type: 'i-text', text: 'x' }] } as unknown as SceneData);
    const [r, t] = m.engine.canvas.getObjects();
    expect([r.originX, r.originY, r.fill, r.stroke, r.strokeWidth, r.selectable, r.evented]).toEqual(['center', 'center', 'rgb(0,0,0)', null, 1, true, true]);
    expect(t).toBeInstanceOf(IText);
    expect((t as IText).fontSize).toBe(40);
  });
});

describe('reading untrusted data', () => {
  test('an unknown top-level type fails the load: canvas, history and rendering as they were', async () => {
    m = mountEngine();
    const e = m.engine;
    e.finalize(new Rect({ width: 10, height: 10 }), 'rect');
    const shown = e.canvas.getObjects();
    const history = [...e.history];
    await expect(e.loadSceneJSON({ version: '7.3.1', background: '', objects: [{ type: 'Rect' }, { type: 'Star' }] })).rejects.toThrow('Star');
    expect(e.canvas.getObjects()).toEqual(shown);
    expect(e.history).toEqual(history);
    expect(e.suppressHistory).toBe(false);
    expect(e.canvas.renderOnAddRemove).toBe(true);
    e.finalize(new Rect({ width: 20, height: 10 }), 'rect');
    expect(e.canUndo()).toBe(true);
    await expect(e.loadSceneJSON('{not json')).rejects.toThrow();
    expect(e.suppressHistory).toBe(false);
  });

  test('pictures that are not inline or do not decode are left out, everything else loads', async () => {
    m = mountEngine();
    const ok = pngDataURL();
    await m.engine.loadSceneJSON({
      version: '7.3.1', background: 'transparent', objects: [
        { type: 'Image', src: 'data:image/png;base64,AAAA', qpId: 'broken00' },
        { type: 'Image', src: 'http://127.0.0.1:9/x.png', qpId: 'network0' },
        { type: 'Rect', width: 5, height: 5, qpId: 'keeprect' },
        { type: 'Image', src: ok, qpId: 'goodpict' },
        { type: 'Group', qpId: 'grouppic', objects: [{ type: 'Rect', width: 3, height: 3 }, { type: 'Image', src: 'data:image/png;base64,AAAA' }] },
      ],
    });
    const objs = m.engine.canvas.getObjects();
    expect(objs.map((o) => o.qpId)).toEqual(['keeprect', 'goodpict', 'grouppic']);
    expect((objs[2] as Group).getObjects()).toHaveLength(1);
  });

  test('a pattern whose source is not inline or does not load leaves no fill; the element stays', async () => {
    m = mountEngine();
    await m.engine.loadSceneJSON({
      version: '7.3.1', background: 'transparent', objects: [
        { type: 'Rect', width: 5, height: 5, fill: { type: 'pattern', source: 'https://example.com/tile.png', repeat: 'repeat' } },
        { type: 'Rect', width: 5, height: 5, fill: { type: 'pattern', source: 'data:image/png;base64,AAAA', repeat: 'repeat' } },
        { type: 'Rect', width: 5, height: 5, fill: { type: 'pattern', source: pngDataURL(), repeat: 'repeat' } },
      ],
    });
    const fills = m.engine.canvas.getObjects().map((o) => o.fill);
    expect(fills.slice(0, 2)).toEqual([null, null]);
    expect(fills[2]).toBeInstanceOf(Pattern);
  });

  test('keys naming methods or the prototype are ignored', async () => {
    m = mountEngine();
    const text = '{"objects":[{"type":"Rect","width":5,"height":5,"__proto__":{"polluted":true},"render":1,"toObject":"x","set":null,"constructor":{"name":"x"},"canvas":{}}]}';
    await m.engine.loadSceneJSON(text);
    const [r] = m.engine.canvas.getObjects();
    expect(r).toBeInstanceOf(Rect);
    expect(typeof r.render).toBe('function');
    expect(typeof r.toObject).toBe('function');
    expect((r as unknown as { polluted?: boolean }).polluted).toBeUndefined();
    m.engine.canvas.renderAll();
    expect(JSON.parse(m.engine.serialize()).objects[0].width).toBe(5);
  });

  test('null loads the empty scene with nothing to undo; the view stays where it was', async () => {
    m = mountEngine();
    const e = m.engine;
    e.finalize(new Rect({ width: 10, height: 10 }), 'rect');
    e.setZoom(2);
    const vpt = [...e.canvas.viewportTransform];
    await e.loadSceneJSON(null);
    expect([e.count(), e.history.length, e.hpos, e.canUndo(), e.canRedo()]).toEqual([0, 1, 0, false, false]);
    expect(e.canvas.viewportTransform).toEqual(vpt);
  });

  test('a load ends the gesture in progress', async () => {
    m = mountEngine();
    const e = m.engine;
    const temp = new Rect({ width: 9, height: 9 });
    e.canvas.add(temp);
    e.gesture = { kind: 'box', start: { x: 0, y: 0 }, preview: temp };
    await e.loadSceneJSON({ version: '7.3.1', background: 'transparent', objects: [{ type: 'Rect', width: 1, height: 1 }] });
    expect([e.gesturePreview(), e.gesture.kind, e.count()]).toEqual([null, 'idle', 1]);
  });
});

describe('history', () => {
  const draw = (m: Mounted, w = 10) => m.engine.finalize(new Rect({ width: w, height: 10 }), 'rect');

  test('undo, redo and the redo tail', async () => {
    m = mountEngine();
    const e = m.engine;
    draw(m);
    expect([e.history.length, e.canUndo()]).toEqual([2, true]);
    await e.undo();
    expect([e.count(), e.canRedo()]).toEqual([0, true]);
    e.commit(); // nothing changed: the redo tail stays
    expect(e.canRedo()).toBe(true);
    draw(m, 20);
    expect([e.canRedo(), e.history.length]).toEqual([false, 2]);
  });

  test('restored elements can be picked under any tool', async () => {
    m = mountEngine();
    const e = m.engine;
    draw(m);
    draw(m);
    e.setTool('pencil');
    await e.undo();
    expect(e.canvas.getObjects().every((o) => o.selectable && o.evented)).toBe(true);
  });

  test('at most 120 snapshots: 119 undo steps from the newest', () => {
    m = mountEngine();
    const e = m.engine;
    const r = new Rect({ width: 1, height: 1 });
    e.canvas.add(r);
    for (let i = 1; i <= 125; i++) {
      r.set('width', i + 1);
      e.commit();
    }
    expect(e.history).toHaveLength(120);
    expect(e.hpos).toBe(119);
    expect(e.history[0].text()).toContain('"width":7,');
  });

  test('fast undo presses run one after another and end on the snapshot at hpos', async () => {
    m = mountEngine();
    const e = m.engine;
    for (let i = 0; i < 5; i++) draw(m, 10 + i);
    const presses = [e.undo(), e.undo(), e.undo(), e.redo(), e.undo()];
    expect(e.suppressHistory).toBe(true);
    await Promise.all(presses);
    expect(e.hpos).toBe(2);
    expect(e.count()).toBe(2);
    expect(e.serialize()).toBe(e.history[e.hpos].text());
    expect(e.suppressHistory).toBe(false);
  });

  test('an undo pressed while a load is under way cannot bring back the old scene', async () => {
    m = mountEngine();
    const e = m.engine;
    draw(m);
    draw(m, 30);
    const loading = e.loadSceneJSON({ version: '7.3.1', background: 'transparent', objects: [{ type: 'Image', src: pngDataURL(), qpId: 'newscene' }] });
    const undo = e.undo();
    await Promise.all([loading, undo]);
    expect(e.canvas.getObjects().map((o) => o.qpId)).toEqual(['newscene']);
    expect([e.history.length, e.hpos, e.canUndo()]).toEqual([1, 0, false]);
    expect(e.serialize()).toBe(e.history[0].text());
  });

  test('clearScene is one undoable step; redo clears again', async () => {
    m = mountEngine();
    const e = m.engine;
    draw(m);
    draw(m, 30);
    e.clearScene();
    expect(e.count()).toBe(0);
    await e.undo();
    expect(e.count()).toBe(2);
    await e.redo();
    expect(e.count()).toBe(0);
  });

  test('view-only: undo, redo and clearScene do nothing and notify nobody', async () => {
    m = mountEngine();
    const e = m.engine;
    draw(m);
    e.setViewOnly(true);
    const n = m.notifications();
    await e.undo();
    e.clearScene();
    expect([e.count(), e.hpos, m.notifications()]).toEqual([1, 1, n]);
  });

  test('commits while a load waits record nothing', async () => {
    m = mountEngine();
    const e = m.engine;
    const loading = e.loadSceneJSON({ version: '7.3.1', background: 'transparent', objects: [{ type: 'Image', src: pngDataURL() }] });
    draw(m);
    await loading;
    expect([e.history.length, e.count()]).toEqual([1, 1]);
  });
});
