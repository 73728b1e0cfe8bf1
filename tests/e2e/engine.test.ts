import { expect, test, type Page } from '@playwright/test';
import { openEmptyScene, toPage } from './support';

// The whole page loads for every case; a busy machine needs more than the default.
test.describe.configure({ timeout: 90_000 });

type Rec = { left?: number; top?: number; qpId?: string };

const openEditor = (page: Page) => openEmptyScene(page, 'engineScen', 'Engine');

const rectScene = {
  version: '7.3.1',
  background: 'transparent',
  objects: [{
    type: 'Rect', left: 200, top: 150, width: 200, height: 120, originX: 'left', originY: 'top',
    fill: '#3366ff', stroke: '#f0f0f4', strokeWidth: 3, qpId: 'rect0001', qpKind: 'rect',
  }],
};

const sizes = (page: Page) => page.evaluate(() => {
  const e = window.__plotch!.engine;
  return [e.canvas.width, e.canvas.height, e.bgEl.clientWidth, e.bgEl.clientHeight, e.host.clientWidth, e.host.clientHeight];
});

test('the page mounts the engine on its host over the painted background, and follows the window', async ({ page }) => {
  await openEditor(page);
  const info = await page.evaluate(() => {
    const e = window.__plotch!.engine;
    const ctx = e.bgEl.getContext('2d')!;
    const r = window.devicePixelRatio || 1;
    return {
      size: [e.canvas.width, e.canvas.height],
      window: [e.host.clientWidth, e.host.clientHeight],
      pixel: [...ctx.getImageData(Math.round(5 * r), Math.round(5 * r), 1, 1).data],
      snapshots: e.canUndo(),
    };
  });
  expect(info.size).toEqual(info.window);
  expect(info.pixel).toEqual([10, 10, 12, 255]);
  expect(info.snapshots).toBe(false);

  const before = await sizes(page);
  await page.setViewportSize({ width: 1000, height: 700 });
  await expect.poll(async () => (await sizes(page))[0]).toBeLessThan(before[0]);
  const [cw, ch, bw, bh, hw, hh] = await sizes(page);
  expect([cw, ch, bw, bh]).toEqual([hw, hh, hw, hh]);
});

test('a loaded element is moved with the real mouse, and the move is undone', async ({ page }) => {
  await openEditor(page);
  await page.evaluate((s) => window.__plotch!.engine.loadSceneJSON(s), rectScene);
  const a = await toPage(page, 300, 210);
  const b = await toPage(page, 400, 260);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 5 });
  await page.mouse.move(b.x, b.y, { steps: 5 });
  await page.mouse.up();
  const moved = await page.evaluate(() => window.__plotch!.engine.toSceneJSON().objects[0] as Rec);
  expect([moved.left, moved.top]).toEqual([300, 200]);
  expect(moved.qpId).toBe('rect0001');
  expect(await page.evaluate(() => window.__plotch!.engine.canUndo())).toBe(true);
  await page.evaluate(() => window.__plotch!.engine.undo());
  const back = await page.evaluate(() => window.__plotch!.engine.toSceneJSON().objects[0] as Rec);
  expect([back.left, back.top]).toEqual([200, 150]);
});

test('the wheel zooms about the pointer', async ({ page }) => {
  await openEditor(page);
  await page.evaluate(() => window.__plotch!.engine.canvas.viewportTransform.splice(0, 6, 1, 0, 0, 1, 0, 0));
  const p = await toPage(page, 400, 300);
  await page.mouse.move(p.x, p.y);
  await page.mouse.wheel(0, 100);
  await expect.poll(() => page.evaluate(() => window.__plotch!.engine.getZoom())).toBeLessThan(1);
  const [z, , , , px, py] = await page.evaluate(() => [...window.__plotch!.engine.canvas.viewportTransform]);
  expect(z).toBeCloseTo(0.999 ** 100, 6);
  // the scene point (400, 300) stays under the pointer
  expect(400 * z + px).toBeCloseTo(400, 4);
  expect(300 * z + py).toBeCloseTo(300, 4);
});

test('a scene with a picture from the network loads everything else and fetches nothing', async ({ page }) => {
  const outside: string[] = [];
  page.on('request', (r) => {
    if (!r.url().startsWith('http://127.0.0.1') && !r.url().startsWith('data:')) outside.push(r.url());
  });
  await openEditor(page);
  const requests: string[] = [];
  page.on('request', (r) => requests.push(r.url()));
  const count = await page.evaluate(async (s) => {
    const e = window.__plotch!.engine;
    await e.loadSceneJSON({ ...s, objects: [...s.objects, { type: 'Image', src: 'https://example.invalid/p.png' }, { type: 'Rect', width: 4, height: 4, fill: { type: 'pattern', source: '/etc/passwd', repeat: 'repeat' } }] });
    return e.count();
  }, rectScene);
  expect(count).toBe(2);
  expect(requests.filter((u) => !u.startsWith('data:'))).toEqual([]);
  expect(outside).toEqual([]);
});
