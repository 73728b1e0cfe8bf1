import { afterEach, describe, expect, test } from 'vitest';
import { ActiveSelection, Ellipse, Group, IText, Path, Rect, type FabricObject } from 'fabric';
import { buildArrow } from '../tools/arrows';
import { mountEngine, type Mounted } from '../testing/mountEngine';
import { fire } from '../testing/pointer';
import { decodePixels } from '../../export/testing/fixtures';
import { sceneLayer } from './sceneLayer';
import { BandPool, setBandPool } from './bands/bandPool';
import type { CanvasEngine, ElementKind, ToolId } from '../index';

let m: Mounted;
afterEach(() => {
  m?.unmount();
  setBandPool(null);
});

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

/** A small mixed scene spread past the view's edges, so every pan brings elements in and out. */
async function scene(e: CanvasEngine) {
  e.style = { ...e.style, strokeWidth: 3, sloppiness: 1, cornerRadius: 10 };
  for (let i = 0; i < 60; i++) {
    const x = (i % 10) * 70 - 60;
    const y = Math.floor(i / 10) * 70 - 40;
    const o = [
      () => new Rect({ left: x, top: y, width: 50, height: 40, originX: 'left', originY: 'top', fill: i % 4 ? 'transparent' : '#3b82f6', stroke: '#e03131', strokeWidth: 1 + (i % 4), angle: i * 7 }),
      () => new Ellipse({ left: x, top: y, rx: 25, ry: 15, originX: 'left', originY: 'top', fill: '#2f9e44', stroke: '#1e1e1e', strokeWidth: 2 }),
      () => new Path(`M ${x} ${y} C ${x + 10} ${y + 40} ${x + 30} ${y - 10} ${x + 50} ${y + 30}`, { fill: '', stroke: '#6741d9', strokeWidth: 4, strokeLineCap: 'round' }),
      () => new IText(`note ${i}`, { left: x + 25, top: y + 20, fontSize: 20, fill: '#f08c00', fontFamily: 'serif' }),
    ][i % 4]();
    e.tag(o, 'rect');
    e.canvas.add(o);
  }
  e.tool = 'rect';
  const hand = e.makeShape(200, 150, 90, 60, false)!;
  e.tag(hand, 'rect');
  e.canvas.add(hand);
  await settle(e);
}

async function settle(e: CanvasEngine) {
  e.tool = 'select';
  e.canvas.requestRenderAll();
  await frame();
  await frame();
}

/** Shapes made by the drawing tools in the given styles, on a grid past the view's edges. */
function toolShapes(e: CanvasEngine, styles: Partial<CanvasEngine['style']>[], tools: ToolId[]) {
  let i = 0;
  for (const style of styles) {
    for (const tool of tools) {
      e.style = { ...e.style, stroke: '#1e1e1e', strokeWidth: 2, ...style };
      e.tool = tool;
      const x = (i % 6) * 95 - 50;
      const y = Math.floor(i / 6) * 85 - 30;
      const o = e.makeShape(x, y, 70 + (i % 3) * 9, 55, false)!;
      e.tag(o, tool as ElementKind);
      e.canvas.add(o);
      i++;
    }
  }
}

/** Scenes of every kind of drawing, each spread past the view's edges, and whether every element in them has a draw record. */
const scenes: [string, (e: CanvasEngine) => Promise<void>, boolean][] = [
  ['clean shapes, paths and texts', scene, true],
  ['hand-drawn shapes, hatched and solid fills', async (e) => {
    toolShapes(e, [
      { sloppiness: 1, fill: '#ffec99', fillHatch: 'diagonal' }, { sloppiness: 2, fill: '#a5d8ff', fillHatch: 'solid' },
      { sloppiness: 1, fill: '#b2f2bb', fillHatch: 'crosshatch', strokeWidth: 4 }, { sloppiness: 1, fill: 'none', fillHatch: 'none' },
    ], ['rect', 'circle', 'diamond', 'triangle']);
    await settle(e);
  }, false],
  ['dashed and dotted strokes, clean and hand-drawn', async (e) => {
    toolShapes(e, [
      { lineStyle: 'dashed', sloppiness: 0 }, { lineStyle: 'dotted', sloppiness: 0, fill: '#ffc9c9', fillHatch: 'solid' },
      { lineStyle: 'dotdash', sloppiness: 1 }, { lineStyle: 'dashed', sloppiness: 1, strokeWidth: 4 },
    ], ['rect', 'circle', 'diamond', 'triangle']);
    await settle(e);
  }, true],
  ['arrows and texts over shapes', async (e) => {
    toolShapes(e, [{ sloppiness: 0, fill: '#e7f5ff', fillHatch: 'solid' }], ['rect', 'circle', 'diamond']);
    for (let i = 0; i < 14; i++) {
      const a = buildArrow({ x1: i * 40 - 30, y1: 20 + (i % 5) * 70, x2: i * 40 + 60, y2: 300 - (i % 4) * 60, stroke: '#1971c2', strokeWidth: 1 + (i % 3) });
      e.tag(a, 'arrow');
      e.canvas.add(a);
      const t = new IText(`label ${i}`, { left: i * 37, top: 40 + (i % 6) * 50, fontSize: 14 + (i % 3) * 6, fill: '#1e1e1e', fontFamily: 'serif', angle: (i % 4) * 11 });
      e.tag(t, 'text');
      e.canvas.add(t);
    }
    await settle(e);
  }, false],
  ['a selection shown', async (e) => {
    await scene(e);
    const picked = e.canvas.getObjects().filter((_, i) => i % 9 === 2);
    e.canvas.setActiveObject(new ActiveSelection(picked, { canvas: e.canvas }));
    await settle(e);
  }, true],
];

function pixels(e: CanvasEngine) {
  const el = e.canvas.getElement();
  return e.canvas.getContext().getImageData(0, 0, el.width, el.height).data;
}

/** What a full redraw of the current view shows. */
function fullRedraw(e: CanvasEngine) {
  e.canvas.renderAll();
  return pixels(e);
}

function differing(a: Uint8ClampedArray, b: Uint8ClampedArray) {
  let n = 0;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) n++;
  return n;
}

/** How far a pixel may be from a full redraw's where places drawn again meet overlapping strokes (of 255). */
const EDGES = 96;
/** And where a bitmap is shown shifted by a part of a pixel: up to half a pixel's cover. */
const RESAMPLED = 128;

/** Pixels whose cover, or a colour channel as painted (weighted by cover), differs by more than `by` (of 255). */
function farApart(a: Uint8ClampedArray, b: Uint8ClampedArray, by: number) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) {
    const ka = a[i + 3] / 255;
    const kb = b[i + 3] / 255;
    let d = Math.abs(a[i + 3] - b[i + 3]);
    for (let c = 0; c < 3; c++) d = Math.max(d, Math.abs(a[i + c] * ka - b[i + c] * kb));
    if (d > by) n++;
  }
  return n;
}

async function pan(e: CanvasEngine, dx: number, dy: number) {
  const vpt = e.canvas.viewportTransform;
  vpt[4] += dx;
  vpt[5] += dy;
  e.canvas.setViewportTransform(vpt);
  e.drawGrid();
  await frame();
}

async function wheel(e: CanvasEngine, deltaY: number) {
  const el = e.canvas.upperCanvasEl;
  const r = el.getBoundingClientRect();
  el.dispatchEvent(new WheelEvent('wheel', { deltaY, clientX: r.left + 170, clientY: r.top + 130, bubbles: true, cancelable: true }));
  await frame();
}

/** Has the band workers hold the elements' records, where they can, and waits until they do. */
async function workersHolding(e: CanvasEngine, expected = true) {
  const layer = sceneLayer(e.canvas)!;
  layer.workersFrom = 0;
  layer.prepareWorkers();
  for (let i = 0; i < (expected ? 400 : 10) && !layer.workersHold(); i++) await new Promise((r) => setTimeout(r, 5));
}

/** Lets the view rest on its own timer, then holds the next rest off again; how the redraw at rest was made. */
async function restOnTimer(e: CanvasEngine) {
  const layer = sceneLayer(e.canvas)!;
  const before = layer.lastRest;
  layer.restMs = 5;
  layer.restSoon();
  for (let i = 0; i < 600 && !e.viewIsExact(); i++) await frame();
  layer.restMs = 60000;
  expect(e.viewIsExact()).toBe(true);
  expect(layer.lastRest).not.toBe(before);
  return layer.lastRest;
}

async function rest(e: CanvasEngine) {
  sceneLayer(e.canvas)!.restNow();
  for (let i = 0; i < 120 && !e.viewIsExact(); i++) await frame();
  expect(e.viewIsExact()).toBe(true);
}

/** The small mixed scene, drawn, with the redraw at rest held off. */
async function heldScene() {
  m = mountEngine(500, 360);
  const e = m.engine;
  await scene(e);
  const layer = sceneLayer(e.canvas)!;
  layer.restMs = 60000;
  return { e, layer };
}

/**
 * No full redraw since `full` was read; the view shows what a full redraw shows, within edge
 * smoothing where strokes overlap, and exactly once it rests.
 */
async function drawnInPlaces(e: CanvasEngine, layer: ReturnType<typeof sceneLayer> & object, full: number) {
  expect(layer.fullRedraws).toBe(full);
  expect(farApart(pixels(e), fullRedraw(e), EDGES)).toBe(0);
  await rest(e);
  expect(differing(pixels(e), fullRedraw(e))).toBe(0);
}

describe('the kept scene bitmap', () => {
  const gestures: [string, (e: CanvasEngine) => Promise<void>][] = [
    ['pans of 6 px both ways', async (e) => {
      for (let i = 0; i < 12; i++) await pan(e, i < 6 ? -6 : 6, i % 3 === 0 ? 6 : 0);
    }],
    ['a pan across most of the view', async (e) => {
      for (let i = 0; i < 5; i++) await pan(e, -70, 45);
    }],
    ['wheel zoom in and out', async (e) => {
      for (const d of [-60, -60, -60, 60, 60, 60, 60, 60]) await wheel(e, d);
    }],
    ['an edit between two pans', async (e) => {
      await pan(e, 12, -6);
      const first = e.canvas.getObjects()[0];
      first.set({ fill: '#ff00ff', left: first.left + 40 });
      first.setCoords();
      e.canvas.requestRenderAll();
      await frame();
      await pan(e, -18, 0);
    }],
  ];
  // At rest the view is redrawn either at once (asked for), or on its own timer: in parts on
  // the page, or in bands by the workers where every element has a draw record.
  const restAlone = async (e: CanvasEngine, workersFrom: number, byRecords = false) => {
    const layer = sceneLayer(e.canvas)!;
    const before = layer.lastRest;
    if (workersFrom === 0) await workersHolding(e, byRecords);
    layer.partMs = 0;
    layer.partStep = 7;
    layer.workersFrom = workersFrom;
    layer.restMs = 5;
    layer.restSoon();
    for (let i = 0; i < 600 && !e.viewIsExact(); i++) await frame();
    expect(e.viewIsExact()).toBe(true);
    expect(layer.lastRest).not.toBe(before);
    return layer.lastRest;
  };
  const rests: [string, (e: CanvasEngine, byRecords: boolean) => Promise<void>][] = [
    ['at once', rest],
    ['in parts on the page', async (e) => {
      const done = await restAlone(e, Infinity);
      expect(done.way === 'page' && done.parts).toBeGreaterThan(2);
    }],
    ['in bands by the workers', async (e, byRecords) => {
      const done = await restAlone(e, 0, byRecords);
      expect(done.way).toBe(byRecords ? 'workers' : 'page');
    }],
  ];
  const cases = scenes.flatMap(([name, make, byRecords]) => gestures.flatMap(([gesture, run]) => rests.map(([way, settleView]) => [name, gesture, way, make, run, settleView, byRecords] as const)));
  test.each(cases)('%s: after %s, resting %s, the view equals a full redraw pixel for pixel', async (_, gesture, __, make, run, settleView, byRecords) => {
    m = mountEngine(500, 360);
    const e = m.engine;
    await make(e);
    const layer = sceneLayer(e.canvas)!;
    // However slow the machine, the gesture does not rest between its steps.
    layer.restMs = 60000;
    const before = layer.fullRedraws;
    await run(e);
    // The gesture itself was drawn from the kept bitmap, not in full.
    if (!gesture.includes('edit')) expect(layer.fullRedraws).toBe(before);
    expect(e.viewIsExact()).toBe(false);
    await settleView(e, byRecords);
    const shown = pixels(e);
    expect(differing(shown, fullRedraw(e))).toBe(0);
  });

  const interruptions: [string, (e: CanvasEngine) => Promise<void>][] = [
    ['the view moves', (e) => pan(e, -6, 0)],
    ['an element changes', async (e) => {
      const o = e.canvas.getObjects()[5];
      o.set({ fill: '#ff00ff', angle: 12 });
      o.setCoords();
      e.canvas.requestRenderAll();
      await frame();
    }],
  ];
  const bandWorker = () => new Worker(new URL('./bands/bandPaint.worker.ts', import.meta.url), { type: 'module' });
  /** Each way to rest set up so that the redraw is still under way when the change comes; the answer to let the held bands go. */
  const restWays: [string, (e: CanvasEngine) => Promise<{ release: () => void; answered: () => boolean }>][] = [
    ['on the page', async (e) => {
      const layer = sceneLayer(e.canvas)!;
      layer.workersFrom = Infinity;
      layer.partMs = 0;
      layer.partStep = 1;
      return { release: () => {}, answered: () => true };
    }],
    ['painted by the workers', async (e) => {
      const pool = new BandPool(3, bandWorker);
      setBandPool(pool);
      await workersHolding(e);
      expect(sceneLayer(e.canvas)!.workersHold()).toBe(true);
      // The bands' answers are held back until the change is made.
      const run = pool.run.bind(pool);
      let release = () => {};
      const held = new Promise<void>((r) => (release = r));
      let answered = 0;
      pool.run = (...args) => run(...args).then(async (out) => {
        await held;
        answered++;
        return out;
      });
      return { release, answered: () => answered > 0 };
    }],
  ];
  const drops = restWays.flatMap(([way, setUp]) => interruptions.map(([what, change]) => [way, what, setUp, change] as const));
  test.each(drops)('a redraw at rest %s under way is dropped when %s, and the view still rests in full detail', async (_, __, setUp, change) => {
    const { e, layer } = await heldScene();
    await pan(e, 12, 6);
    const { release, answered } = await setUp(e);
    layer.restMs = 5;
    layer.restSoon();
    const underWay = () => (layer as unknown as { job: unknown }).job !== null;
    for (let i = 0; i < 200 && !underWay(); i++) await new Promise((r) => setTimeout(r, 1));
    expect(underWay()).toBe(true);
    const dropped = layer.restsDropped;
    await change(e);
    release();
    for (let i = 0; i < 600 && !(answered() && e.viewIsExact()); i++) await frame();
    expect(answered()).toBe(true);
    expect(layer.restsDropped).toBeGreaterThan(dropped);
    expect(e.viewIsExact()).toBe(true);
    expect(differing(pixels(e), fullRedraw(e))).toBe(0);
  });

  /** The small scene mounted with a pool of band workers, and no rest until the test asks for one. */
  async function withWorkers(count: number, make: () => Worker) {
    m = mountEngine(500, 360);
    const e = m.engine;
    await scene(e);
    setBandPool(new BandPool(count, make));
    const layer = sceneLayer(e.canvas)!;
    layer.restMs = 60000;
    return { e, layer };
  }

  test('the workers paint view after view from the one scene they hold, each in full detail', async () => {
    const { e, layer } = await withWorkers(3, bandWorker);
    await workersHolding(e);
    expect(layer.workersHold()).toBe(true);
    // Each view puts other elements in each band, so every worker meets records it has not met before.
    const views: [string, (e: CanvasEngine) => Promise<void>][] = [
      ['panned a little', (e) => pan(e, 12, 6)],
      ['panned down and left', (e) => pan(e, -90, 130)],
      ['zoomed in', async (e) => {
        e.canvas.setViewportTransform([1.7, 0, 0, 1.7, -120, -60]);
        await frame();
      }],
      ['zoomed out a little', async (e) => {
        e.canvas.setViewportTransform([1.4, 0, 0, 1.4, -60, -20]);
        await frame();
      }],
    ];
    for (const [view, move] of views) {
      await move(e);
      layer.workersFrom = 0;
      expect((await restOnTimer(e)).way, view).toBe('workers');
      // Compared with an export of the view, which leaves the held scene as it is (a full redraw would not).
      const exported = (await decodePixels(e.canvas.toDataURL({ format: 'png', multiplier: 1 }))).data;
      expect(differing(pixels(e), exported), view).toBe(0);
      expect(layer.workersHold(), view).toBe(true);
    }
  });

  const failingWorker = (script: string) => () => new Worker(URL.createObjectURL(new Blob([script], { type: 'text/javascript' })));
  const failures: [string, () => Worker][] = [
    ['fails to load', failingWorker('throw new Error("broken")')],
    ['answers with an error', failingWorker('onmessage = (e) => { if (e.data.id !== undefined) postMessage({ id: e.data.id, error: "no" }); }')],
    ['never answers and then dies', failingWorker('onmessage = () => { setTimeout(() => { throw new Error("late"); }, 30); }')],
  ];
  test.each(failures)('with a band worker that %s the view rests in full detail drawn on the page, time after time', async (_, make) => {
    const { e, layer } = await withWorkers(2, make);
    for (const dx of [12, -30]) {
      await pan(e, dx, 6);
      layer.workersFrom = 0;
      layer.prepareWorkers();
      for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 5));
      layer.partMs = 0;
      layer.partStep = 7;
      expect((await restOnTimer(e)).way).toBe('page');
      expect(differing(pixels(e), fullRedraw(e))).toBe(0);
    }
  });

  test('while the wheel turns the view is scaled, and full detail follows once it rests', async () => {
    m = mountEngine(500, 360);
    const e = m.engine;
    await scene(e);
    await wheel(e, -50);
    expect(e.viewIsExact()).toBe(false);
    // Resting is the layer's own timer this time.
    for (let i = 0; i < 600 && !e.viewIsExact(); i++) await frame();
    expect(differing(pixels(e), fullRedraw(e))).toBe(0);
  });

  test('an export of the canvas still draws every element itself', async () => {
    m = mountEngine(500, 360);
    const e = m.engine;
    await scene(e);
    const url = e.canvas.toDataURL({ format: 'png', multiplier: 1 });
    expect(url.length).toBeGreaterThan(1000);
    expect(differing((await decodePixels(url)).data, fullRedraw(e))).toBe(0);
  });

  test('dragging an element redraws only where it was and is, and the whole view once it rests after it is let go', async () => {
    const { e, layer } = await heldScene();
    const target = new Rect({ left: 180, top: 120, width: 60, height: 50, originX: 'left', originY: 'top', fill: '#1971c2', stroke: '#1e1e1e', strokeWidth: 3 });
    e.tag(target, 'rect');
    e.canvas.add(target);
    e.canvas.requestRenderAll();
    await frame();
    const full = layer.fullRedraws;
    const partial = layer.partialRedraws;
    fire(e, 'mousedown', 210, 145);
    await frame();
    for (let i = 1; i <= 6; i++) {
      fire(e, 'mousemove', 210 + i * 15, 145 + i * 8);
      await frame();
    }
    expect(layer.partialRedraws).toBeGreaterThan(partial);
    // Mid-drag: where the element was is painted over, where it is shows it. Edge smoothing
    // along the redrawn places may differ by a shade from a full redraw, nothing more.
    const shown = pixels(e);
    const reference = fullRedraw(e);
    let far = 0;
    for (let i = 3; i < shown.length; i += 4) if (Math.abs(shown[i] - reference[i]) > 48) far++;
    expect(far).toBe(0);
    const redrawsMidDrag = layer.fullRedraws;
    fire(e, 'mouseup', 300, 193);
    await frame();
    await frame();
    expect(redrawsMidDrag).toBe(full + 1); // the reference drawn by this test
    expect(layer.fullRedraws).toBe(redrawsMidDrag);
    expect(target.left).toBeCloseTo(270, 0);
    expect(farApart(pixels(e), fullRedraw(e), 48)).toBe(0);
    await rest(e);
    expect(differing(pixels(e), fullRedraw(e))).toBe(0);
  });

  test('a click that selects an element, another that selects two, and one on empty ground that drops them draw nothing again in full', async () => {
    const { e, layer } = await heldScene();
    const [a, b] = e.canvas.getObjects().filter((o) => o instanceof Rect && o.fill === '#3b82f6' && o.left > 20 && o.top > 20 && o.left < 400 && o.top < 300);
    const at = (o: FabricObject) => o.getCenterPoint();
    const clicks: [() => void, number][] = [
      [() => { fire(e, 'mousedown', at(a).x, at(a).y); fire(e, 'mouseup', at(a).x, at(a).y); }, 1],
      [() => { fire(e, 'mousedown', at(b).x, at(b).y, { shiftKey: true }); fire(e, 'mouseup', at(b).x, at(b).y, { shiftKey: true }); }, 2],
      [() => { fire(e, 'mousedown', 495, 355); fire(e, 'mouseup', 495, 355); }, 0],
    ];
    for (const [click, selected] of clicks) {
      const full = layer.fullRedraws;
      click();
      await frame();
      expect(e.getSelection().length).toBe(selected);
      expect(layer.fullRedraws).toBe(full);
      expect(farApart(pixels(e), fullRedraw(e), EDGES)).toBe(0);
    }
  });

  // More members than the places a frame draws again one by one: each one's writes as it
  // joins or leaves would have the whole view drawn again.
  const memberships: [string, (e: CanvasEngine) => void, (e: CanvasEngine) => void, number][] = [
    ['select all', () => {}, (e) => e.selectAll(), 361],
    ['a click on empty ground with every element selected', (e) => e.selectAll(), (e) => {
      fire(e, 'mousedown', 495, 355);
      fire(e, 'mouseup', 495, 355);
    }, 0],
    ['a shift-click that adds one to every other element selected', (e) => {
      const rest = e.canvas.getObjects().slice(0, -1);
      e.canvas.setActiveObject(new ActiveSelection(rest, { canvas: e.canvas }));
    }, (e) => {
      const last = e.canvas.getObjects()[e.canvas.getObjects().length - 1].getCenterPoint();
      fire(e, 'mousedown', last.x, last.y, { shiftKey: true });
      fire(e, 'mouseup', last.x, last.y, { shiftKey: true });
    }, 361],
    ['Escape with every element selected', (e) => e.selectAll(), () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    }, 361],
  ];
  async function largeHeldScene() {
    const held = await heldScene();
    for (let i = 0; i < 300; i++) {
      const r = new Rect({ left: 5 + (i % 30) * 15, top: 5 + Math.floor(i / 30) * 15, width: 8, height: 8, originX: 'left', originY: 'top', fill: '#1971c2' });
      held.e.tag(r, 'rect');
      held.e.canvas.add(r);
    }
    await settle(held.e);
    return held;
  }
  test.each(memberships)('%s draws nothing of the scene again', async (_, setUp, act, selected) => {
    const { e, layer } = await largeHeldScene();
    setUp(e);
    e.canvas.requestRenderAll();
    await frame();
    const full = layer.fullRedraws;
    const partial = layer.partialRedraws;
    act(e);
    await frame();
    expect(e.getSelection().length).toBe(selected);
    expect([layer.fullRedraws, layer.partialRedraws]).toEqual([full, partial]);
    expect(differing(pixels(e), fullRedraw(e))).toBe(0);
  });

  test('a multiple selection moved in from past the view\'s edge shows its members where they came to', async () => {
    const { e, layer } = await heldScene();
    // Every third element: a column of them starts left of the view.
    const picked = e.canvas.getObjects().filter((_, i) => i % 3 === 0);
    e.canvas.setActiveObject(new ActiveSelection(picked, { canvas: e.canvas }));
    await settle(e);
    await rest(e);
    const full = layer.fullRedraws;
    for (let step = 0; step < 3; step++) {
      e.trackedChange(() => {
        const selection = e.canvas.getActiveObject()!;
        selection.set({ left: selection.left + 35, top: selection.top + 10 });
        selection.setCoords();
        e.canvas.requestRenderAll();
      });
      await frame();
    }
    await drawnInPlaces(e, layer, full);
  });

  test('a selection of every element moved and let go of within one frame is drawn where its members went', async () => {
    const { e, layer } = await largeHeldScene();
    e.selectAll();
    await frame();
    const full = layer.fullRedraws;
    e.trackedChange(() => {
      const selection = e.canvas.getActiveObject()!;
      selection.set({ left: selection.left + 40, top: selection.top + 25 });
      selection.setCoords();
      e.canvas.discardActiveObject();
      e.canvas.requestRenderAll();
    });
    await frame();
    expect(e.getSelection()).toEqual([]);
    await drawnInPlaces(e, layer, full);
  });

  test('a pan whose new strips hold no element shows the kept bitmap moved; back at its view it is exact again; an edit on the way shows at once', async () => {
    m = mountEngine(500, 360);
    const e = m.engine;
    // Elements in the middle only: pans of a few pixels bring nothing into view.
    const shapes = [
      new Rect({ left: 150, top: 110, width: 90, height: 60, originX: 'left', originY: 'top', fill: '#a5d8ff', stroke: '#1e1e1e', strokeWidth: 3, angle: 9 }),
      new Ellipse({ left: 270, top: 160, rx: 40, ry: 25, originX: 'left', originY: 'top', fill: '#ffec99', stroke: '#e03131', strokeWidth: 2 }),
      new IText('kept', { left: 200, top: 230, fontSize: 22, fill: '#2f9e44', fontFamily: 'serif' }),
      // Just below the view: only a pan upwards brings it in.
      new Rect({ left: 100, top: 362, width: 100, height: 30, originX: 'left', originY: 'top', fill: '#2f9e44', strokeWidth: 0 }),
    ];
    for (const o of shapes) {
      e.tag(o, 'rect');
      e.canvas.add(o);
    }
    await settle(e);
    await rest(e);
    const layer = sceneLayer(e.canvas)!;
    layer.restMs = 60000;
    const start = pixels(e);
    const full = layer.fullRedraws;
    const W = e.canvas.getElement().width;
    const H = e.canvas.getElement().height;
    /** The resting view's pixels moved by (dx, dy), cleared where they do not reach. */
    const moved = (dx: number, dy: number) => {
      const a = document.createElement('canvas');
      a.width = W;
      a.height = H;
      a.getContext('2d')!.putImageData(new ImageData(new Uint8ClampedArray(start), W, H), 0, 0);
      const b = document.createElement('canvas');
      b.width = W;
      b.height = H;
      const ctx = b.getContext('2d')!;
      ctx.drawImage(a, dx, dy);
      return ctx.getImageData(0, 0, W, H).data;
    };
    const r = e.canvas.getRetinaScaling();
    for (const [dx, dy] of [[-6, 6], [-6, 0], [-6, 6]]) await pan(e, dx, dy);
    expect(e.viewIsExact()).toBe(false);
    expect(differing(pixels(e), moved(-18 * r, 12 * r))).toBe(0);
    for (const [dx, dy] of [[6, -6], [6, 0], [6, -6]]) await pan(e, dx, dy);
    // The kept bitmap was never changed: at its own view it is the full-detail drawing again.
    expect(e.viewIsExact()).toBe(true);
    expect(layer.fullRedraws).toBe(full);
    expect(differing(pixels(e), start)).toBe(0);
    // A change while the bitmap is shown moved is drawn in that frame, where the element is now.
    await pan(e, -6, 0);
    shapes[0].set({ fill: '#ff00ff' });
    e.canvas.requestRenderAll();
    await frame();
    const c = shapes[0].getCenterPoint();
    const v = e.canvas.viewportTransform;
    const at = ((Math.round((c.y * v[3] + v[5]) * r) * W + Math.round((c.x * v[0] + v[4]) * r)) * 4);
    expect([...pixels(e).slice(at, at + 4)]).toEqual([255, 0, 255, 255]);
    await pan(e, -6, 0);
    await rest(e);
    expect(differing(pixels(e), fullRedraw(e))).toBe(0);
    // A strip that an element reaches is drawn in the frame that brings it in.
    await pan(e, 0, -6);
    const y = H - Math.round(2 * r);
    const x = Math.round((150 * v[0] + v[4]) * r);
    expect(pixels(e)[(y * W + x) * 4 + 3]).toBe(255);
  });

  /** Pointer gestures of the drawing tools over the scene, each ended by a release at the last point. */
  const drawing: [string, ToolId, Partial<CanvasEngine['style']>, [number, number][]][] = [
    ['a rectangle dragged out over elements', 'rect', {}, [[70, 85], [120, 120], [190, 160], [260, 210], [220, 150]]],
    ['a hand-drawn filled ellipse, shrunk on the way', 'circle', { sloppiness: 2, fill: '#ffec99', fillHatch: 'diagonal' }, [[70, 85], [250, 230], [300, 260], [140, 130]]],
    ['a pencil stroke across elements', 'pencil', { strokeWidth: 6 }, [[70, 85], [90, 95], [130, 80], [170, 120], [230, 60], [300, 140], [360, 100]]],
    ['an arrow', 'arrow', {}, [[70, 85], [150, 150], [290, 95]]],
    ['an equal-sided polygon', 'ngon', { polygonSides: 6 }, [[140, 85], [190, 130], [170, 110]]],
    ['an element grabbed with a drawing tool and moved', 'rect', {}, [[200, 170], [230, 190], [280, 240], [260, 200]]],
  ];

  test.each(drawing)('%s redraws only where it changed the scene, and shows what a full redraw shows', async (_, tool, style, points) => {
    const { e, layer } = await heldScene();
    e.style = { ...e.style, ...style };
    e.setTool(tool);
    await frame();
    const count = e.canvas.getObjects().length;
    const full = layer.fullRedraws;
    const partial = layer.partialRedraws;
    const [first, ...moves] = points;
    fire(e, 'mousedown', ...first);
    await frame();
    for (const p of moves) {
      fire(e, 'mousemove', ...p);
      await frame();
    }
    expect(layer.fullRedraws).toBe(full);
    expect(layer.partialRedraws).toBeGreaterThan(partial);
    // Places drawn again may differ from a full redraw along edges where strokes overlap (the
    // list draw joins strokes of one style into one), by a quarter of full cover at most.
    expect(farApart(pixels(e), fullRedraw(e), EDGES)).toBe(0);
    const released = layer.fullRedraws;
    fire(e, 'mouseup', ...points[points.length - 1]);
    await frame();
    expect(e.canvas.getObjects().length).toBe(_.includes('grabbed') ? count : count + 1);
    await drawnInPlaces(e, layer, released);
  });

  test.each([
    ['a new text placed with the text tool', true],
    ['a text of the scene, opened for editing', false],
  ])('typing into %s and deleting from it redraws only the text\'s place, and shows what a full redraw shows', async (_, placed) => {
    const { e, layer } = await heldScene();
    let text: IText;
    if (placed) {
      e.setTool('text');
      fire(e, 'mousedown', 150, 160);
      fire(e, 'mouseup', 150, 160);
      text = e.canvas.getActiveObject() as IText;
    } else {
      text = e.canvas.getObjects().find((o) => o instanceof IText) as IText;
      e.canvas.setActiveObject(text);
      text.enterEditing();
      text.selectAll();
    }
    await frame();
    expect(text.isEditing).toBe(true);
    const area = text.hiddenTextarea!;
    for (const value of ['W', 'Wi', 'Wid', 'Wide ', 'Wide words', 'Wide wo', 'W']) {
      const full = layer.fullRedraws;
      area.value = value;
      area.selectionStart = area.selectionEnd = value.length;
      area.dispatchEvent(new Event('input'));
      await frame();
      expect(text.text).toBe(value);
      expect(layer.fullRedraws).toBe(full);
      // A shorter text leaves part of its old place, which must show the scene again.
      expect(farApart(pixels(e), fullRedraw(e), EDGES)).toBe(0);
    }
    await rest(e);
    expect(differing(pixels(e), fullRedraw(e))).toBe(0);
  });

  /** One-element edits: their undo and redo draw again only where the element was and is. */
  const edits: [string, (e: CanvasEngine, o: Rect) => void][] = [
    ['a move', (_, o) => { o.set({ left: o.left + 70, top: o.top + 40 }); o.setCoords(); }],
    ['a change of fill and stroke width', (_, o) => o.set({ fill: '#e03131', strokeWidth: 9 })],
    ['a delete', (e, o) => { e.canvas.remove(o); }],
    ['a send to back', (e, o) => { e.canvas.setActiveObject(o); e.zorder('back'); e.canvas.discardActiveObject(); }],
  ];

  test.each(edits)('undo and redo of %s redraw only where it changed the scene, and show what a full redraw shows', async (_, edit) => {
    const { e, layer } = await heldScene();
    e.commit();
    const before = e.canvas.getObjects().length;
    // The hand-drawn rectangle on top, over elements of the grid.
    const target = e.canvas.getObjects()[before - 1] as Rect;
    edit(e, target);
    e.commit();
    await frame();
    await rest(e);
    const undo = () => e.undo();
    for (const step of [undo, () => e.redo()]) {
      const full = layer.fullRedraws;
      await step();
      await frame();
      expect(e.canvas.getObjects().length).toBe(step === undo || !_.includes('delete') ? before : before - 1);
      await drawnInPlaces(e, layer, full);
    }
  });

  /** Style changes of the selection, and the kind of element each is made to. */
  const restyles: [string, Partial<CanvasEngine['style']>, (o: FabricObject) => boolean][] = [
    ['stroke colour and width', { stroke: '#e03131', strokeWidth: 8 }, (o) => o instanceof Rect],
    ['fill and hatching of a hand-drawn shape', { fill: '#ffec99', fillHatch: 'crosshatch' }, (o) => o === o.canvas!.getObjects().at(-1)],
    ['a hand-drawn look of a clean shape', { sloppiness: 2 }, (o) => o instanceof Ellipse],
    // Made again smaller than it was: where the old one showed must be drawn again.
    ['a clean look of a hand-drawn shape', { sloppiness: 0 }, (o) => !!o.qpSloppy],
    ['the size and face of a text', { fontSize: 44, font: 'hand' }, (o) => o instanceof IText],
    ['rounded corners', { cornerRadius: 14 }, (o) => o instanceof Rect],
  ];

  test.each(restyles)('a change of %s of the selection draws again only where it changed the scene', async (_, style, pick) => {
    const { e, layer } = await heldScene();
    const target = e.canvas.getObjects().find((o) => pick(o) && o.left > 60 && o.top > 60 && o.left < 400 && o.top < 280)!;
    e.canvas.setActiveObject(target);
    await frame();
    const full = layer.fullRedraws;
    e.setStyle(style);
    await frame();
    await drawnInPlaces(e, layer, full);
  });

  test('an element changed and taken away within one frame leaves nothing behind where it was', async () => {
    const { e, layer } = await heldScene();
    const target = e.canvas.getObjects()[e.canvas.getObjects().length - 1];
    const full = layer.fullRedraws;
    e.trackedChange(() => {
      target.set({ left: target.left + 120, top: target.top + 60 });
      target.setCoords();
      e.canvas.remove(target);
    });
    await frame();
    expect(layer.fullRedraws).toBe(full);
    expect(farApart(pixels(e), fullRedraw(e), EDGES)).toBe(0);
  });

  test('a drawing area of no size draws nothing and fails nothing, and shows the scene once it has a size', async () => {
    m = mountEngine(0, 0);
    const e = m.engine;
    e.finalize(new Rect({ left: 10, top: 10, width: 40, height: 30, fill: '#2f9e44' }), 'rect');
    expect(() => e.canvas.renderAll()).not.toThrow();
    m.host.style.width = '200px';
    m.host.style.height = '100px';
    e.resize();
    e.canvas.renderAll();
    expect(differing(pixels(e), new Uint8ClampedArray(pixels(e).length))).toBeGreaterThan(0);
  });
});

describe('a drag of a multiple selection drawn from bitmaps of what moves and what does not', () => {
  /** A selection made by `pick` out of the small mixed scene, the bitmaps used from its first member. */
  async function selected(pick: (e: CanvasEngine) => FabricObject[]) {
    const held = await heldScene();
    held.layer.dragLayersFrom = 0;
    const members = pick(held.e);
    held.e.canvas.setActiveObject(new ActiveSelection(members, { canvas: held.e.canvas }));
    await settle(held.e);
    await rest(held.e);
    return { ...held, members };
  }
  /** Presses on a member of the selection that lies in the view and moves the pointer by each step in turn, a frame each. */
  async function dragBy(e: CanvasEngine, members: FabricObject[], steps: [number, number][]) {
    const v = e.canvas.viewportTransform;
    const grip = members.map((o) => o.getCenterPoint()).map((p) => [p.x * v[0] + v[4], p.y * v[3] + v[5]])
      .find(([x, y]) => x > 20 && y > 20 && x < 480 && y < 340)!;
    let [x, y] = grip;
    fire(e, 'mousedown', x, y);
    await frame();
    for (const [dx, dy] of steps) {
      x += dx;
      y += dy;
      fire(e, 'mousemove', x, y);
      await frame();
    }
    return [x, y] as const;
  }
  const release = async (e: CanvasEngine, [x, y]: readonly [number, number]) => {
    fire(e, 'mouseup', x, y);
    await frame();
  };
  const every = (n: number, k: number) => (e: CanvasEngine) => e.canvas.getObjects().filter((_, i) => i % n === k);
  const repeat = (n: number, step: [number, number]) => Array.from({ length: n }, () => step);

  const noSnap = (e: CanvasEngine) => {
    e.snapEnabled = false;
  };
  // Without smart snap each move is the pointer's, whole pixels; with it, a snap moves the selection by parts of one.
  const cases: [string, (e: CanvasEngine) => FabricObject[], (e: CanvasEngine) => void, [number, number][], (e: CanvasEngine) => Promise<void>][] = [
    ['members below and above elements that overlap them, moved in several steps', every(2, 1), noSnap, repeat(8, [9, 4]), async () => {}],
    ['a group, a hand-drawn shape and a text among the members', (e) => {
      const objects = e.canvas.getObjects();
      const group = new Group([
        new Rect({ left: 150, top: 90, width: 70, height: 50, fill: '#ffc9c9', stroke: '#1e1e1e', strokeWidth: 3 }),
        new Ellipse({ left: 190, top: 120, rx: 40, ry: 25, fill: '#a5d8ff', stroke: '#1971c2', strokeWidth: 2 }),
        new IText('in a group', { left: 160, top: 100, fontSize: 18, fill: '#2f9e44', fontFamily: 'serif' }),
      ]);
      e.tag(group, 'group');
      e.canvas.insertAt(20, group);
      const hand = objects[objects.length - 1];
      const text = objects.find((o) => o instanceof IText && o.left > 100)!;
      return [group, hand, text, ...objects.filter((_, i) => i % 5 === 0 && i < 40)];
    }, noSnap, repeat(6, [-11, 7]), async () => {}],
    ['members dragged partly out of the view and back', every(3, 0), noSnap, [...repeat(5, [-40, -12]), ...repeat(5, [40, 12]), [17, 9]], async () => {}],
    ['a drag at a zoom that is not 1', every(2, 0), (e) => {
      noSnap(e);
      e.canvas.setViewportTransform([1.37, 0, 0, 1.37, -23, -11]);
    }, repeat(7, [6, -5]), async () => {}],
    ['a drag that snaps to the elements around it, at a zoom that is not 1', every(2, 0), (e) => {
      e.canvas.setViewportTransform([1.37, 0, 0, 1.37, -23, -11]);
    }, repeat(7, [6, -5]), async () => {}],
    ['a few members high in the stack moved up over elements below them', (e) => e.canvas.getObjects().filter((_, i) => i >= 20 && i < 30 && i % 2 === 0), noSnap, repeat(7, [3, -10]), async () => {}],
    ['an element between members in the stack changed once, in the middle of the drag', (e) => {
      // As an arrow stuck to a moving shape can be: changed by the move, never selected.
      const changed = e.canvas.getObjects()[30];
      let moves = 0;
      e.canvas.on('object:moving', () => {
        if (++moves !== 3) return;
        // Under a moving element above it in the stack, where it now is.
        changed.setPositionByOrigin(e.canvas.getObjects()[41].getCenterPoint(), 'center', 'center');
        changed.setCoords();
      });
      return every(2, 1)(e);
    }, noSnap, repeat(6, [7, 5]), async () => {}],
    ['a drag undone', every(2, 1), noSnap, repeat(6, [12, 8]), async (e) => {
      await e.undo();
      await frame();
      expect(farApart(pixels(e), fullRedraw(e), EDGES)).toBe(0);
    }],
  ];
  test.each(cases)('%s: mid-drag the view matches a full redraw within edge smoothing, and equals it once it rests', async (_, pick, view, steps, after) => {
    const { e, layer, members } = await selected((e) => {
      view(e);
      return pick(e);
    });
    const before = members.map((o) => o.getCenterPoint());
    const full = layer.fullRedraws;
    const frames = layer.dragFrames;
    const end = await dragBy(e, members, steps);
    // Drawn from the bitmaps, frame after frame, with no full redraw on the way.
    expect(layer.dragFrames - frames).toBeGreaterThanOrEqual(steps.length - 1);
    expect(layer.fullRedraws).toBe(full);
    expect(farApart(pixels(e), fullRedraw(e), e.snapEnabled ? RESAMPLED : EDGES)).toBe(0);
    await release(e, end);
    const moved = members.map((o) => o.getCenterPoint());
    expect(moved.some((p, i) => p.distanceFrom(before[i]) > 5)).toBe(true);
    expect(farApart(pixels(e), fullRedraw(e), EDGES)).toBe(0);
    await after(e);
    await rest(e);
    expect(differing(pixels(e), fullRedraw(e))).toBe(0);
  });

  test('a drag snapped by parts of a pixel shows what moves resampled, drawn again where it is once held still, and exact once let go and at rest', async () => {
    const { e, layer, members } = await selected((e) => {
      e.canvas.setViewportTransform([1.37, 0, 0, 1.37, -23, -11]);
      return every(2, 0)(e);
    });
    // Longer than a frame, so that only a drag held still rests.
    layer.restMs = 150;
    const redraws = layer.dragRedraws;
    let at = await dragBy(e, members, repeat(4, [6, -5]));
    /** Moves on until a frame shows the moving elements resampled. */
    const toResampled = async () => {
      const was = layer.dragResampledFrames;
      for (let i = 0; i < 12 && layer.dragResampledFrames === was; i++) {
        at = [at[0] + 6, at[1] - 5];
        fire(e, 'mousemove', ...at);
        await frame();
      }
      expect(layer.dragResampledFrames).toBe(was + 1);
    };
    await toResampled();
    expect(layer.dragRedraws).toBe(redraws);
    const full = layer.fullRedraws;
    // Held still, the moving elements are drawn again at the snap, and the drag goes on from there.
    for (let i = 0; i < 60 && layer.dragRedraws === redraws; i++) await frame();
    expect([layer.dragRedraws, layer.fullRedraws, e.viewIsExact()]).toEqual([redraws + 1, full, false]);
    expect(farApart(pixels(e), fullRedraw(e), EDGES)).toBe(0);
    await toResampled();
    expect(farApart(pixels(e), fullRedraw(e), RESAMPLED)).toBe(0);
    // Let go at a resampled frame, the view is exact once it rests.
    await release(e, at);
    expect(farApart(pixels(e), fullRedraw(e), RESAMPLED)).toBe(0);
    await rest(e);
    expect(differing(pixels(e), fullRedraw(e))).toBe(0);
  });

  test('snap guides show over the frames of a drag drawn from bitmaps, and go with the drag', async () => {
    const { e, layer, members } = await selected((e) => e.canvas.getObjects().filter((_, i) => i % 10 < 3 && i < 30));
    // Thick and of a colour nothing else has, so that they can be counted.
    const guideLine = e.guideLine.bind(e);
    e.guideLine = (x1, y1, x2, y2) => guideLine(x1, y1, x2, y2).set({ stroke: '#00ff00', strokeWidth: 6, strokeDashArray: null });
    const guidePixels = (px: Uint8ClampedArray) => {
      let n = 0;
      for (let i = 0; i < px.length; i += 4) if (px[i] < 60 && px[i + 1] > 220 && px[i + 2] < 60) n++;
      return n;
    };
    const frames = layer.dragFrames;
    let at = await dragBy(e, members, repeat(6, [5, 3]));
    expect(e.snapGuides.length).toBeGreaterThan(0);
    expect(layer.dragFrames - frames).toBeGreaterThanOrEqual(5);
    const shown = guidePixels(pixels(e));
    const full = guidePixels(fullRedraw(e));
    expect(full).toBeGreaterThan(300);
    expect(Math.abs(shown - full)).toBeLessThan(full / 10);
    // The redraw above let the bitmaps go: one more move draws from new ones, then the drag ends.
    const more = layer.dragFrames;
    at = [at[0] + 5, at[1] + 3];
    fire(e, 'mousemove', ...at);
    await frame();
    expect(layer.dragFrames).toBe(more + 1);
    await release(e, at);
    expect(e.snapGuides).toHaveLength(0);
    expect(guidePixels(pixels(e))).toBe(0);
    await rest(e);
    expect(differing(pixels(e), fullRedraw(e))).toBe(0);
  });

  test('a drag held still, pointer down, does not rest until it is let go', async () => {
    const { e, layer, members } = await selected(every(2, 1));
    layer.restMs = 5;
    const end = await dragBy(e, members, repeat(3, [10, 6]));
    const full = layer.fullRedraws;
    for (let i = 0; i < 10; i++) await frame();
    expect([layer.fullRedraws, e.viewIsExact()]).toEqual([full, false]);
    await release(e, end);
    for (let i = 0; i < 60 && !e.viewIsExact(); i++) await frame();
    expect(e.viewIsExact()).toBe(true);
    expect(differing(pixels(e), fullRedraw(e))).toBe(0);
  });
});
