// Documents and stored data the editor cannot show whole: refused at once, or shown as they are stored.
import { expect, test, type Page } from '@playwright/test';
import { openPage, reloadPage, seed, shareFragment, status, storeKeys, storedRect, type Rec } from './support';

const NOT_A_DOCUMENT = 'Could not import — not a valid Quarn Plotch file';

const scene = (...objects: Rec[]) => ({ version: '7.3.1', objects, background: 'transparent' });
const path = (id: string, p: unknown, extra: Rec = {}): Rec => ({
  type: 'Path', version: '7.3.1', originX: 'left', originY: 'top', left: 100, top: 100, path: p,
  fill: '', stroke: '#f0f0f4', strokeWidth: 3, qpId: id, qpKind: 'line', ...extra,
});

/** Imports a document through the home screen's file input. */
async function importDocument(page: Page, doc: Rec, name = 'doc.quarnplotch') {
  if (!(await page.locator('.home-overlay').isVisible())) await page.locator('[title="Home — all scenes"]').click();
  const chooser = page.waitForEvent('filechooser');
  await page.getByText('Import .quarnplotch file').click();
  await (await chooser).setFiles({ name, mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(doc)) });
}

const shownIds = (page: Page) =>
  page.evaluate(() => window.__plotch!.engine.canvas.getObjects().map((o) => (o as unknown as { qpId: string }).qpId).sort());
const storedObjects = (page: Page) =>
  page.evaluate((k) => (JSON.parse(localStorage.getItem(k) ?? '[]') as { scene: { objects: Rec[] } }[])[0]?.scene.objects ?? [], storeKeys.scenes);

/** Waits for the autosave of the current scene to have written `n` elements. */
async function storedCount(page: Page, n: number) {
  await expect.poll(async () => (await storedObjects(page)).length, { timeout: 15_000 }).toBe(n);
}

test('paths short of numbers are left out at the first load, and every load after shows the same', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openPage(page);
  await importDocument(page, { name: 'Paths', scene: scene(
    path('good0001', [['M', 0, 0], ['L', 50, 50]]),
    path('short001', [['M', 0, 0], ['C', 1]]),
    path('nomove01', [['M']]),
    path('badtext1', 'M 0 0 L 5'),
    path('goodtext', 'M 0 0 L 40 10 L 20 30 Z'),
  ) });
  await expect(page.getByText('Imported plotch')).toBeVisible();
  expect(await shownIds(page)).toEqual(['good0001', 'goodtext']);
  // An edit has the canvas written over the document as it came.
  await page.keyboard.press('r');
  await page.mouse.move(600, 500);
  await page.mouse.down();
  await page.mouse.move(700, 580, { steps: 4 });
  await page.mouse.up();
  await storedCount(page, 3);
  const ids = await shownIds(page);
  expect(ids.filter((id) => id === 'good0001' || id === 'goodtext')).toHaveLength(2);
  for (let i = 0; i < 2; i++) {
    await reloadPage(page);
    expect(await shownIds(page)).toEqual(ids);
    await storedCount(page, 3);
  }
  const paths = JSON.stringify((await storedObjects(page)).map((o) => o.path ?? []));
  expect(paths).not.toMatch(/null/);
  // The path text is stored as the commands it was read as.
  expect((await storedObjects(page)).find((o) => o.qpId === 'goodtext')!.path).toEqual([['M', 0, 0], ['L', 40, 10], ['L', 20, 30], ['Z']]);
  expect(errors).toEqual([]);
});

test('marks of the program\'s passing elements and the canvas layer\'s own members are not taken from a document', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openPage(page);
  await importDocument(page, { name: 'Marks', scene: scene(
    { ...storedRect('exclude1', 100), excludeFromExport: true },
    { ...storedRect('guide001', 260), _isGuide: true },
    { ...storedRect('controls', 420), controls: { tl: { x: 1 } }, lockMovementX: true },
  ) });
  await expect(page.getByText('Imported plotch')).toBeVisible();
  await expect(status(page, 'count')).toHaveText('3 els');
  await storedCount(page, 3);
  // Selected, the element with the foreign controls shows its handles and can be dragged.
  await page.keyboard.press('v');
  await page.keyboard.press('Control+a');
  await page.waitForTimeout(300);
  await page.keyboard.press('Escape');
  const box = await page.evaluate(() => {
    const e = window.__plotch!.engine;
    const el = e.canvas.getObjects().find((o) => (o as unknown as { qpId: string }).qpId === 'controls')!;
    const r = e.canvas.upperCanvasEl.getBoundingClientRect();
    // On the outline's left side: the rectangle has no fill to take hold of.
    const c = el.getCenterPoint().add({ x: -el.width / 2, y: 0 } as never).transform(e.canvas.viewportTransform);
    return { x: r.left + c.x, y: r.top + c.y, left: el.left };
  });
  await page.mouse.move(box.x, box.y);
  await page.mouse.down();
  await page.mouse.move(box.x + 80, box.y + 40, { steps: 6 });
  await page.mouse.up();
  const moved = await page.evaluate(() =>
    window.__plotch!.engine.canvas.getObjects().find((o) => (o as unknown as { qpId: string }).qpId === 'controls')!.left);
  expect(moved).toBeGreaterThan(box.left + 40);
  await reloadPage(page);
  expect(await shownIds(page)).toEqual(['controls', 'exclude1', 'guide001']);
  expect(errors).toEqual([]);
});

test.describe('sizes from outside', () => {
  const refused: [string, Rec][] = [
    ['a hand-drawn shape of 1e20', path('sloppy20', [['M', 0, 0], ['L', 60, 40]], {
      qpKind: 'circle', qpSloppy: { level: 1, kind: 'ellipse', w: 1e20, h: 1e20, seed: 5 }, qpOrigin: { type: 'ellipse', w: 1e20, h: 1e20 },
    })],
    ['a clean ellipse of radius 1e12', { type: 'Ellipse', originX: 'left', originY: 'top', left: 0, top: 0, rx: 1e12, ry: 1e12, stroke: '#f0f0f4', strokeWidth: 3, fill: 'transparent', qpId: 'ellipse1', qpKind: 'circle' }],
    ['a stroke width of 1e308', { ...storedRect('wide0001', 100), strokeWidth: 1e308 }],
    ['numbers written as text', { ...storedRect('textnums', 100), left: '300', width: '80', strokeWidth: '3' }],
    ['a text that is a number', { type: 'IText', left: 300, top: 300, text: 12345, fontSize: 20, fill: '#f0f0f4', qpId: 'numtext1', qpKind: 'text' }],
  ];
  for (const [name, record] of refused) {
    test(`${name}: the document is refused with its message`, async ({ page }) => {
      await openPage(page);
      await importDocument(page, { name: 'Huge', scene: scene(storedRect('keep0001', 600), record) });
      await expect(page.getByText(NOT_A_DOCUMENT)).toBeVisible();
      expect(await page.evaluate((k: string) => localStorage.getItem(k), storeKeys.scenes)).toBeNull();
    });
  }

  test('shapes at the bound change level at once and stay stored after a reload', async ({ page }) => {
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await openPage(page);
    await importDocument(page, { name: 'Edge', scene: scene(
      { type: 'Ellipse', originX: 'left', originY: 'top', left: -4e6, top: 0, rx: 5e6, ry: 4.9e6, stroke: '#f0f0f4', strokeWidth: 3, fill: 'transparent', qpId: 'ellipse9', qpKind: 'circle' },
      // Small, but drawn at a scale that makes it as large.
      { type: 'Ellipse', originX: 'left', originY: 'top', left: 0, top: 0, rx: 50, ry: 40, scaleX: 1e5, scaleY: 1e5, stroke: '#f0f0f4', strokeWidth: 3, fill: 'transparent', qpId: 'scaled01', qpKind: 'circle' },
      path('sloppy09', [['M', 0, 0], ['L', 60, 40]], {
        qpKind: 'circle', qpSloppy: { level: 1, kind: 'ellipse', w: 1e7, h: 9e6, seed: 5 }, qpOrigin: { type: 'ellipse', w: 1e7, h: 9e6 },
      }),
    ) });
    await expect(page.getByText('Imported plotch')).toBeVisible();
    await expect(status(page, 'count')).toHaveText('3 els');
    await page.keyboard.press('v');
    await page.keyboard.press('Control+a');
    const started = Date.now();
    await page.getByTitle('Rough').click();
    await expect.poll(() => page.evaluate(() => window.__plotch!.engine.canvas.getObjects()
      .filter((o) => (o as unknown as { qpSloppy?: { level: number } }).qpSloppy?.level === 2).length)).toBe(3);
    console.log(`[bench] three shapes of 1e7 units made Rough in ${Date.now() - started} ms`);
    await page.keyboard.press('Escape');
    await expect.poll(async () => (await storedObjects(page)).filter((o) => (o.qpSloppy as { level?: number } | undefined)?.level === 2).length, { timeout: 15_000 }).toBe(3);
    await reloadPage(page);
    await expect(status(page, 'count')).toHaveText('3 els');
    expect(await shownIds(page)).toEqual(['ellipse9', 'scaled01', 'sloppy09']);
    expect(errors).toEqual([]);
  });
});

test('a stored tool width past the style editor\'s choices is held within them', async ({ page }) => {
  await seed(page, { [storeKeys.prefs]: JSON.stringify({ toolPrefs: { circle: { strokeWidth: 400, sloppiness: 2 } } }) });
  await openPage(page);
  await page.locator('.home-overlay').getByRole('button', { name: 'New Scene' }).click();
  await page.keyboard.press('c');
  expect(await page.evaluate(() => window.__plotch!.engine.style.strokeWidth)).toBe(10);
  await page.mouse.move(300, 300);
  await page.mouse.down();
  await page.mouse.move(420, 400, { steps: 4 });
  await page.mouse.up();
  await expect(status(page, 'count')).toHaveText('1 el');
  const bar = page.locator('.weight-bar.preview');
  if (await bar.count()) expect((await bar.first().boundingBox())!.height).toBeLessThanOrEqual(10);
});

test('a text under 100,000 marks and a name of 20,000 open with the marks kept to 30 in a row', async ({ page }) => {
  const marks = (n: number) => 'a' + '\u0301'.repeat(n);
  const record = {
    id: 'marks00001', name: marks(20_000), created: 1, modified: 1, gridMode: 'dot', gridSize: 10, background: 'quarn', scale: null,
    scene: scene({ type: 'IText', left: 300, top: 300, text: marks(100_000), fontSize: 20, fill: '#f0f0f4', qpId: 'marktext', qpKind: 'text' }),
  };
  await seed(page, { [storeKeys.scenes]: JSON.stringify([record]), [storeKeys.active]: record.id });
  await page.addInitScript(() => {
    const w = window as unknown as { longest: number };
    w.longest = 0;
    new PerformanceObserver((l) => { for (const e of l.getEntries()) w.longest = Math.max(w.longest, e.duration); }).observe({ type: 'longtask', buffered: true });
  });
  const started = Date.now();
  await openPage(page);
  await expect(status(page, 'count')).toHaveText('1 el');
  const text = await page.evaluate(() => (window.__plotch!.engine.canvas.getObjects()[0] as unknown as { text: string }).text);
  expect(text).toBe(marks(30));
  await page.locator('[title="Home — all scenes"]').click();
  await expect(page.locator('.home-overlay')).toBeVisible();
  const longest = await page.evaluate(() => (window as unknown as { longest: number }).longest);
  console.log(`[bench] start-up on a text under 100,000 marks: ${Date.now() - started} ms, longest task ${Math.round(longest)} ms`);
});

test('a share link of more elements than a link may make is refused in words, and the page starts as without it', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const objects = Array.from({ length: 20_001 }, (_, i) => ({ type: 'Rect', left: (i % 200) * 30, top: Math.floor(i / 200) * 30, width: 20, height: 20, stroke: '#f0f0f4', fill: 'transparent' }));
  await openPage(page, '/' + shareFragment({ v: 1, scene: { version: '7.3.1', objects }, readonly: true }));
  await expect(page.getByText('This link holds more than 20,000 elements — too many to open.')).toBeVisible();
  await expect(page.locator('.home-overlay')).toBeVisible();
  await expect(page.getByText('Read-only — viewing a shared plotch')).toHaveCount(0);
  expect(new URL(page.url()).hash).toBe('');
  expect(errors).toEqual([]);
});
