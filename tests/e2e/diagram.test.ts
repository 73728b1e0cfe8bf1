import { expect, test, type Page } from '@playwright/test';
import { clickScene, dragScene, objects, openEmptyScene, toPage, type Rec } from './support';

// The whole page loads for every case; a busy machine needs more than the default.
test.describe.configure({ timeout: 90_000 });

const rect = (id: string, left: number, top: number, width: number, height: number, extra: Rec = {}) => ({
  type: 'Rect', left, top, width, height, originX: 'left', originY: 'top',
  fill: '#3366ff', stroke: '#f0f0f4', strokeWidth: 0, qpId: id, qpKind: 'rect', ...extra,
});

/** Opens the editor on one empty scene, then loads the given elements into it. */
async function open(page: Page, elements: Rec[] = []) {
  await openEmptyScene(page, 'diagramScene', 'Diagram');
  await page.evaluate(async (objs) => {
    const e = window.__plotch!.engine;
    e.canvas.setViewportTransform([1, 0, 0, 1, 0, 0]);
    await e.loadSceneJSON({ version: '7.3.1', objects: objs, background: 'transparent' } as never);
    e.setTool('select');
  }, elements);
}

const byId = async (page: Page, id: string) => (await objects(page)).find((o) => o.qpId === id)!;

// The drawing area starts at the window's top-left; keep the fixtures clear of the toolbar and panels.
const X = 420;
const Y = 300;

test('an arrow drawn between two shapes stays attached when a shape is dragged', async ({ page }) => {
  await open(page, [rect('shapeAAA', X, Y, 80, 60), rect('shapeBBB', X + 300, Y, 80, 60)]);
  await page.evaluate(() => window.__plotch!.engine.setTool('arrow'));
  await clickScene(page, X + 86, Y + 31); // just outside A's right edge
  await clickScene(page, X + 303, Y + 29); // near B's left anchor
  let arrow = (await objects(page)).find((o) => o.qpKind === 'arrow')!;
  expect(arrow.qpArrow).toEqual({ x1: X + 80, y1: Y + 30, x2: X + 300, y2: Y + 30, startCap: 'none', endCap: 'closed' });
  expect(arrow.qpStartBind).toEqual({ id: 'shapeAAA', point: 'right' });
  expect(arrow.qpEndBind).toEqual({ id: 'shapeBBB', point: 'left' });

  await page.evaluate(() => window.__plotch!.engine.setTool('select'));
  const steps = await page.evaluate(() => window.__plotch!.engine.history.length);
  await dragScene(page, [X + 40, Y + 30], [X + 40, Y + 130], 8);
  arrow = (await objects(page)).find((o) => o.qpKind === 'arrow')!;
  const g = arrow.qpArrow as Record<string, number>;
  expect([g.x1, g.y1, g.x2, g.y2]).toEqual([X + 80, Y + 130, X + 300, Y + 30]);
  expect(await page.evaluate(() => window.__plotch!.engine.history.length)).toBe(steps + 1);
});

test('dragging a box along a row snaps it to the row\'s spacing exactly and leaves no guide behind', async ({ page }) => {
  await open(page, [
    rect('rowAAAAA', X, Y, 50, 50),
    rect('rowBBBBB', X + 90, Y, 50, 50),
    rect('rowCCCCC', X + 180, Y, 50, 50),
    rect('movingAA', X + 300, Y + 150, 50, 50),
  ]);
  // to left X + 276 (6 from the target X + 270) and the row's top
  const a = await toPage(page, X + 325, Y + 175);
  const b = await toPage(page, X + 301, Y + 25);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 10 });
  const during = await page.evaluate(() => {
    const e = window.__plotch!.engine;
    return { guides: e.snapGuides.length, stored: e.toSceneJSON().objects.length };
  });
  expect(during.guides).toBeGreaterThan(0);
  expect(during.stored).toBe(4);
  await page.mouse.up();
  const moved = await byId(page, 'movingAA');
  expect(moved.left).toBe(X + 270);
  expect(moved.top).toBe(Y);
  expect(await page.evaluate(() => window.__plotch!.engine.snapGuides.length)).toBe(0);
});

test('duplicating "Frame 2" gives "Copy of Frame 2" 16 units right and down', async ({ page }) => {
  await open(page, [rect('frame002', X, Y, 200, 120, { qpKind: 'frame', qpFrameName: 'Frame 2', qpFrameIndex: 1, fill: 'transparent' })]);
  await page.evaluate(async () => {
    const e = window.__plotch!.engine;
    e.canvas.setActiveObject(e.canvas.getObjects()[0]);
    await e.duplicateSelection();
  });
  const objs = await objects(page);
  expect(objs).toHaveLength(2);
  const copy = objs.find((o) => o.qpId !== 'frame002')!;
  expect(copy.qpFrameName).toBe('Copy of Frame 2');
  expect(copy.left).toBe(X + 16);
  expect(copy.top).toBe(Y + 16);
});

test('pasting twice puts both copies in the same place', async ({ page }) => {
  await open(page, [rect('sourceAA', X, Y, 40, 40)]);
  const placed = await page.evaluate(async () => {
    const e = window.__plotch!.engine;
    e.canvas.setActiveObject(e.canvas.getObjects()[0]);
    await e.copy();
    await e.paste();
    await e.paste();
    return e.canvas.getObjects().map((o) => [o.getBoundingRect().left, o.getBoundingRect().top, o.qpId]);
  });
  expect(placed.map((p) => [p[0], p[1]])).toEqual([[X, Y], [X + 16, Y + 16], [X + 16, Y + 16]]);
  expect(new Set(placed.map((p) => p[2])).size).toBe(3);
});

test('the hover label of a scaled element reads in real units', async ({ page }) => {
  await open(page, [rect('refAAAAA', X, Y, 100, 50), rect('bigAAAAA', X + 200, Y, 250, 40)]);
  await page.evaluate(() => {
    const e = window.__plotch!.engine;
    e.setScaleFromElement(e.canvas.getObjects()[0], 2, 1);
    const shown = e.onHoverDims;
    (window as unknown as { labels: unknown[] }).labels = [];
    e.onHoverDims = (label, x, y) => {
      (window as unknown as { labels: unknown[] }).labels.push(label);
      shown?.(label, x, y);
    };
  });
  const p = await toPage(page, X + 300, Y + 20);
  await page.mouse.move(p.x, p.y - 120);
  await page.mouse.move(p.x, p.y, { steps: 4 });
  const labels = await page.evaluate(() => (window as unknown as { labels: unknown[] }).labels);
  expect(labels).toContain('~ 5 \u00d7 0.8');
});

test('an end handle dragged onto another shape rebinds that end in one undo step', async ({ page }) => {
  await open(page, [rect('shapeAAA', X, Y, 80, 60), rect('shapeBBB', X + 300, Y + 150, 80, 60)]);
  await page.evaluate(() => window.__plotch!.engine.setTool('arrow'));
  await clickScene(page, X + 86, Y + 31);
  await clickScene(page, X + 200, Y + 30);
  await page.evaluate(() => {
    const e = window.__plotch!.engine;
    e.setTool('select');
    e.canvas.setActiveObject(e.canvas.getObjects().find((o) => o.qpKind === 'arrow')!);
    e.canvas.requestRenderAll();
  });
  const steps = await page.evaluate(() => window.__plotch!.engine.history.length);
  await dragScene(page, [X + 200, Y + 30], [X + 297, Y + 178], 8);
  const arrow = (await objects(page)).find((o) => o.qpKind === 'arrow')!;
  expect(arrow.qpStartBind).toEqual({ id: 'shapeAAA', point: 'right' });
  expect(arrow.qpEndBind).toEqual({ id: 'shapeBBB', point: 'left' });
  expect(arrow.qpArrow).toMatchObject({ x1: X + 80, y1: Y + 30, x2: X + 300, y2: Y + 180 });
  expect(await page.evaluate(() => window.__plotch!.engine.history.length)).toBe(steps + 1);
  expect(await page.evaluate(() => window.__plotch!.engine.snapGuides.length)).toBe(0);
});

test.describe('on a display of two device pixels per pixel', () => {
  test.use({ deviceScaleFactor: 2 });

  test('the end handles sit on the arrow\'s ends', async ({ page }) => {
    await open(page, [rect('shapeAAA', X, Y, 80, 60)]);
    const pixels = await page.evaluate(async ([x, y]) => {
      const e = window.__plotch!.engine;
      e.setStyle({ stroke: '#ff0000' });
      e.setTool('arrow');
      e.startSegment({ x: x + 86, y: y + 31 });
      e.startSegment({ x: x + 250, y: y + 30 });
      e.setTool('select');
      const arrow = e.canvas.getObjects().find((o) => o.qpKind === 'arrow')!;
      e.canvas.setActiveObject(arrow);
      e.canvas.renderAll();
      const ctx = e.canvas.getContext();
      const r = e.canvas.getRetinaScaling();
      const v = e.canvas.viewportTransform;
      const at = (sx: number, sy: number, dy = 0) =>
        [...ctx.getImageData(Math.round((sx * v[0] + v[4]) * r), Math.round((sy * v[3] + v[5] + dy) * r), 1, 1).data.slice(0, 3)];
      return { r, start: at(x + 80, y + 30), end: at(x + 250, y + 30), startRing: at(x + 80, y + 30, 5), endRing: at(x + 250, y + 30, 5) };
    }, [X, Y]);
    expect(pixels.r).toBe(2);
    expect(pixels.start).toEqual([255, 255, 255]);
    expect(pixels.end).toEqual([255, 255, 255]);
    expect(pixels.startRing).toEqual([0x22, 0xc5, 0x5e]);
    expect(pixels.endRing).toEqual([0x8b, 0x5c, 0xf6]);
  });
});
