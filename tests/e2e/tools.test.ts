import { expect, test, type Page } from '@playwright/test';
import { dragScene, objects, openEmptyScene, toPage } from './support';

// The whole page loads for every case; a busy machine needs more than the default.
test.describe.configure({ timeout: 90_000 });

const open = (page: Page) => openEmptyScene(page, 'toolsScene', 'Tools');
const setTool = (page: Page, tool: string) => page.evaluate((t) => window.__plotch!.engine.setTool(t as never), tool);
const historyLength = (page: Page) => page.evaluate(() => window.__plotch!.engine.history.length);

/** A free area of the drawing, away from the toolbar and panels, in scene units. */
async function origin(page: Page) {
  return page.evaluate(() => {
    const e = window.__plotch!.engine;
    const c = e.canvas.getVpCenter();
    return { x: Math.round(c.x) - 100, y: Math.round(c.y) - 80 };
  });
}

test.describe('drawing tools with real pointer input', () => {
  const drags = [
    { name: 'plain drag up-left', mods: [], from: [100, 100], to: [40, 70], box: [40, 70, 60, 30] },
    { name: 'Shift makes a square', mods: ['Shift'], from: [0, 0], to: [-30, 10], box: [-30, 0, 30, 30] },
    { name: 'Alt draws from the centre', mods: ['Alt'], from: [0, 0], to: [30, 10], box: [-30, -10, 60, 20] },
  ];
  for (const d of drags) {
    test(`rect: ${d.name}`, async ({ page }) => {
      await open(page);
      const o = await origin(page);
      await setTool(page, 'rect');
      for (const k of d.mods) await page.keyboard.down(k);
      await dragScene(page, [o.x + d.from[0], o.y + d.from[1]], [o.x + d.to[0], o.y + d.to[1]], 6);
      for (const k of d.mods) await page.keyboard.up(k);
      const objs = await objects(page);
      expect(objs).toHaveLength(1);
      const r = objs[0];
      expect(r).toMatchObject({ type: 'Rect', qpKind: 'rect', originX: 'left', originY: 'top', rx: 14 });
      const [x, y, w, h] = d.box;
      expect([r.left, r.top, r.width, r.height].map((n) => Math.round(n as number))).toEqual([o.x + x, o.y + y, w, h]);
    });
  }

  test('a hand-drawn rectangle stores its records, and level 1 → 2 → 1 gives the same outline', async ({ page }) => {
    await open(page);
    const o = await origin(page);
    await page.evaluate(() => window.__plotch!.engine.setStyle({ sloppiness: 1 }));
    await setTool(page, 'rect');
    await dragScene(page, [o.x, o.y], [o.x + 120, o.y + 70], 6);
    const [first] = await objects(page);
    expect(first).toMatchObject({
      type: 'Path',
      qpKind: 'rect',
      qpSloppy: { level: 1, kind: 'poly', pts: [{ x: 0, y: 0 }, { x: 120, y: 0 }, { x: 120, y: 70 }, { x: 0, y: 70 }] },
      qpOrigin: { type: 'rect', w: 120, h: 70, r: 14 },
    });
    const levels = await page.evaluate(() => {
      const e = window.__plotch!.engine;
      e.setTool('select');
      e.canvas.setActiveObject(e.canvas.getObjects()[0]);
      e.setStyle({ sloppiness: 2 });
      const two = e.toSceneJSON().objects[0];
      e.setStyle({ sloppiness: 1 });
      return { two, back: e.toSceneJSON().objects[0] };
    });
    expect(levels.two.path).not.toEqual(first.path);
    expect(levels.back.path).toEqual(first.path);
    expect(levels.back.qpSloppy).toEqual(first.qpSloppy);
    expect(levels.back.qpId).toBe(first.qpId);
  });

  test('a click without a drag creates nothing and adds no history', async ({ page }) => {
    await open(page);
    const o = await origin(page);
    const before = await historyLength(page);
    for (const tool of ['rect', 'circle', 'diamond', 'frame', 'ngon']) {
      await setTool(page, tool);
      const p = await toPage(page, o.x, o.y);
      await page.mouse.click(p.x, p.y);
    }
    expect(await objects(page)).toEqual([]);
    expect(await historyLength(page)).toBe(before);
  });

  test('a pencil click gives a dot of radius 1.7 × 3 / 2', async ({ page }) => {
    await open(page);
    const o = await origin(page);
    await setTool(page, 'pencil');
    const p = await toPage(page, o.x, o.y);
    await page.mouse.click(p.x, p.y);
    const objs = await objects(page);
    expect(objs).toHaveLength(1);
    expect(objs[0]).toMatchObject({ type: 'Circle', qpKind: 'pencil', left: o.x, top: o.y });
    expect(objs[0].radius as number).toBeCloseTo(2.55, 6);
  });

  test('a line finished by double-click keeps its last point once; Escape with one point drops it', async ({ page }) => {
    await open(page);
    const o = await origin(page);
    await setTool(page, 'line');
    const a = await toPage(page, o.x, o.y);
    const b = await toPage(page, o.x + 80, o.y + 40);
    await page.mouse.click(a.x, a.y);
    await page.keyboard.press('Escape');
    expect(await objects(page)).toEqual([]);
    await page.mouse.click(a.x, a.y);
    await page.mouse.dblclick(b.x, b.y);
    const objs = await objects(page);
    expect(objs).toHaveLength(1);
    expect(objs[0].path).toEqual([['M', o.x, o.y], ['L', o.x + 80, o.y + 40]]);
  });

  test('a typed text is kept in the handwriting face; an abandoned one leaves nothing', async ({ page }) => {
    const fontStatus: number[] = [];
    page.on('response', (r) => {
      if (r.url().endsWith('Merrowscript-Regular.ttf')) fontStatus.push(r.status());
    });
    await open(page);
    const o = await origin(page);
    await setTool(page, 'text');
    const before = await historyLength(page);
    const a = await toPage(page, o.x, o.y);
    await page.mouse.click(a.x, a.y);
    await page.keyboard.press('Escape');
    expect(await objects(page)).toEqual([]);
    expect(await historyLength(page)).toBe(before);
    await page.mouse.click(a.x, a.y);
    await page.keyboard.type('Hello');
    await page.keyboard.press('Escape');
    const objs = await objects(page);
    expect(objs).toHaveLength(1);
    expect(objs[0]).toMatchObject({ type: 'IText', text: 'Hello', qpKind: 'text', fontFamily: "'Merrowscript', 'Comic Sans MS', cursive" });
    expect(await historyLength(page)).toBe(before + 1);
    expect(await page.evaluate(() => document.fonts.check("16px 'Merrowscript'"))).toBe(true);
    expect(fontStatus).toContain(200);
  });

  // The face once shipped drew its lower case as capitals, as wide as they are.
  test('in the handwriting face a typed word is narrower in lower case than in capitals', async ({ page }) => {
    await open(page);
    const o = await origin(page);
    for (const [i, word] of ['handwriting', 'HANDWRITING'].entries()) {
      await setTool(page, 'text');
      const a = await toPage(page, o.x, o.y + i * 60);
      await page.mouse.click(a.x, a.y);
      await page.keyboard.type(word);
      await page.keyboard.press('Escape');
    }
    expect(await page.evaluate(() => document.fonts.check("16px 'Merrowscript'"))).toBe(true);
    const [lower, upper] = await objects(page);
    expect([lower.text, upper.text]).toEqual(['handwriting', 'HANDWRITING']);
    expect(lower.fontFamily).toBe("'Merrowscript', 'Comic Sans MS', cursive");
    expect(lower.width as number).toBeLessThan(0.9 * (upper.width as number));
  });

  test('a drawing tool grabs a filled shape and the eraser removes it, one undo step each', async ({ page }) => {
    await open(page);
    const o = await origin(page);
    await page.evaluate(async ([x, y]) => {
      const e = window.__plotch!.engine;
      await e.loadSceneJSON({
        version: '7.3.1',
        background: 'transparent',
        objects: [{ type: 'Rect', version: '7.3.1', originX: 'left', originY: 'top', left: x, top: y, width: 80, height: 60, fill: '#3366ff', stroke: '#f0f0f4', strokeWidth: 3, qpId: 'filled01', qpKind: 'rect' }],
      });
    }, [o.x, o.y]);
    await setTool(page, 'rect');
    const h0 = await historyLength(page);
    await dragScene(page, [o.x + 40, o.y + 30], [o.x + 90, o.y + 50], 6);
    let objs = await objects(page);
    expect(objs).toHaveLength(1);
    expect([objs[0].left, objs[0].top]).toEqual([o.x + 50, o.y + 20]);
    expect(await historyLength(page)).toBe(h0 + 1);
    await setTool(page, 'eraser');
    await dragScene(page, [o.x + 20, o.y + 10], [o.x + 120, o.y + 60], 6);
    objs = await objects(page);
    expect(objs).toEqual([]);
    expect(await historyLength(page)).toBe(h0 + 2);
  });
});
