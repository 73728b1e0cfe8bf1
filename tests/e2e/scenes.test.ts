import { expect, test, type Page } from '@playwright/test';
import { writeFile } from 'node:fs/promises';
import { gzipSync, strToU8 } from 'fflate';
import { catchFileChoosers, openPage as open, sceneOf, sceneRecord, seed, status, storedJSON } from './support';

test.describe.configure({ timeout: 90_000 });

const SCENES = 'quarnplotch:scenes';
const three = () => [sceneRecord('aaaaaaaaaa', 'A', 9, 'a'), sceneRecord('bbbbbbbbbb', 'B', 8), sceneRecord('cccccccccc', 'C', 7)];

const fragment = (value: unknown) =>
  '#plotch=' + encodeURIComponent(Buffer.from(gzipSync(strToU8(JSON.stringify(value)), { level: 6 })).toString('base64'));

const storedList = (page: Page) => storedJSON(page, SCENES);

test('an editable link becomes a new first scene and leaves the address clean', async ({ page }) => {
  await seed(page, { [SCENES]: JSON.stringify(three()) });
  await open(page, '/' + fragment({ v: 1, scene: sceneOf('s1', 's2', 's3'), readonly: false }));
  await expect(status(page, 'count')).toHaveText('3 els');
  const list = await storedList(page);
  expect(list.map((r: { name: string }) => r.name)).toEqual(['Shared plotch', 'A', 'B', 'C']);
  expect(await page.evaluate(() => location.hash + location.search)).toBe('');
  await expect(page.locator('[title="Home — all scenes"]')).toBeVisible();
});

test('a read-only link stores nothing, shows the banner and hides home and the scenes panel', async ({ page }) => {
  await page.clock.install();
  await seed(page, { [SCENES]: JSON.stringify(three()) });
  await open(page, '/' + fragment({ v: 1, scene: sceneOf('s1', 's2'), readonly: true }));
  await expect(status(page, 'count')).toHaveText('2 els');
  await expect(page.getByText('Read-only — viewing a shared plotch')).toBeVisible();
  await expect(page.locator('[title="Home — all scenes"]')).toHaveCount(0);
  const before = await page.evaluate((k) => localStorage.getItem(k), SCENES);
  await page.keyboard.press('r');
  await page.mouse.move(500, 400);
  await page.mouse.down();
  await page.mouse.move(650, 500, { steps: 4 });
  await page.mouse.up();
  await page.mouse.wheel(0, -200);
  // The wheel reached the canvas: in an editable scene this zoom alone schedules a save.
  await expect(status(page, 'zoom')).toHaveText('122%');
  expect(await page.evaluate(() => window.__plotch!.engine.count())).toBe(2);
  // Past the save delay and the 30 s autosave, nothing has written.
  await page.clock.runFor(31_000);
  await expect(status(page, 'count')).toHaveText('2 els');
  expect(await page.evaluate((k) => localStorage.getItem(k), SCENES)).toBe(before);
  expect(await page.evaluate(() => location.hash)).toBe('');
});

test('a broken link is ignored and the editor starts as usual', async ({ page }) => {
  await seed(page, { [SCENES]: JSON.stringify(three()) });
  await open(page, '/#plotch=%%%not-base64');
  await expect(status(page, 'count')).toHaveText('1 el');
  expect((await storedList(page)).length).toBe(3);
});

test('the share button copies a link that opens the same drawing', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await seed(page, { [SCENES]: JSON.stringify(three()) });
  await open(page);
  await expect(status(page, 'count')).toHaveText('1 el');
  await page.locator('[title="Copy share link · Shift+click = read-only"]').click({ modifiers: ['Shift'] });
  await expect(page.getByText('Read-only link copied.')).toBeVisible();
  const link = await page.evaluate(() => navigator.clipboard.readText());
  expect(link).toMatch(/#plotch=[^+/=]+$/);
  // A fragment change alone is not noticed: the link is opened as a new page.
  const other = await context.newPage();
  await open(other, link);
  await expect(other.getByText('Read-only — viewing a shared plotch')).toBeVisible();
  await expect(status(other, 'count')).toHaveText('1 el');
});

test('a document picked from the home screen is imported under its file name', async ({ page }) => {
  await open(page);
  const chooser = page.waitForEvent('filechooser');
  await page.getByText('Import .quarnplotch file').click();
  const doc = '\uFEFF' + JSON.stringify({ name: 'Untitled', scene: sceneOf('d1', 'd2'), background: 'dark' });
  await (await chooser).setFiles({ name: 'plan.JSON', mimeType: 'application/json', buffer: Buffer.from(doc) });
  await expect(page.getByText('Imported plotch')).toBeVisible();
  await expect(status(page, 'count')).toHaveText('2 els');
  const list = await storedList(page);
  expect(list.map((r: { name: string; background: string }) => [r.name, r.background])).toEqual([['plan', 'quarn']]);
});

// A file input does not report the same file picked again unless its value was cleared.
test('the same document picked twice is imported twice', async ({ page }, testInfo) => {
  const path = testInfo.outputPath('twice.quarnplotch');
  await writeFile(path, JSON.stringify({ name: 'Twice', scene: sceneOf('t1') }));
  await seed(page, { [SCENES]: JSON.stringify([sceneRecord('aaaaaaaaaa', 'A', 9)]) });
  const nextChooser = catchFileChoosers(page);
  await open(page);
  for (const n of [2, 3]) {
    await page.keyboard.press('Control+o');
    await (await nextChooser()).setFiles(path);
    await expect.poll(async () => ((await storedList(page)) ?? []).length).toBe(n);
  }
  const list = await storedList(page);
  expect(list.map((r: { name: string }) => r.name)).toEqual(['Twice', 'Twice', 'A']);
});

test('a file that is no document is refused with a toast', async ({ page }) => {
  await open(page);
  const chooser = page.waitForEvent('filechooser');
  await page.getByText('Import .quarnplotch file').click();
  await (await chooser).setFiles({ name: 'x.json', mimeType: 'application/json', buffer: Buffer.from('[]') });
  await expect(page.getByText('Could not import — not a valid Quarn Plotch file')).toBeVisible();
  expect(await storedList(page)).toBeNull();
});

const PNG_1x1 = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

test('a dropped picture lands where it falls, a dropped text file does nothing, a pasted picture is centred', async ({ page }) => {
  await seed(page, { [SCENES]: JSON.stringify([sceneRecord('aaaaaaaaaa', 'A', 9)]) });
  await open(page);
  await expect(status(page, 'count')).toHaveText('0 els');
  const dropped = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const host = document.querySelector('.canvas-area > div') as HTMLElement;
    const drop = (file: File) => {
      const dt = new DataTransfer();
      dt.items.add(file);
      const ev = new DragEvent('drop', { dataTransfer: dt, clientX: 300, clientY: 300, bubbles: true, cancelable: true });
      host.dispatchEvent(ev);
      return ev.defaultPrevented;
    };
    return [drop(new File(['hello'], 'notes.txt', { type: 'text/plain' })), drop(new File([bytes], 'dot.png', { type: 'image/png' }))];
  }, PNG_1x1);
  expect(dropped).toEqual([true, true]);
  await expect(page.getByText('Imported dot.png')).toBeVisible();
  await expect(status(page, 'count')).toHaveText('1 el');
  await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const dt = new DataTransfer();
    dt.items.add(new File([bytes], 'shot.png', { type: 'image/png' }));
    window.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  }, PNG_1x1);
  await expect(page.getByText('Pasted image')).toBeVisible();
  await expect(status(page, 'count')).toHaveText('2 els');
});

test('a dropped picture of more pixels than it shows is stored as it came and drawn the same after a reload', async ({ page }) => {
  await seed(page, { [SCENES]: JSON.stringify([sceneRecord('aaaaaaaaaa', 'A', 9)]), 'quarnplotch:activeScene': 'aaaaaaaaaa' });
  await open(page);
  // 4000 × 2000 pixels, red on the left half and blue on the right: inserted at 800 × 400.
  const dropped = await page.evaluate(async () => {
    const c = new OffscreenCanvas(4000, 2000);
    const ctx = c.getContext('2d')!;
    ctx.fillStyle = '#ff0000';
    ctx.fillRect(0, 0, 2000, 2000);
    ctx.fillStyle = '#0000ff';
    ctx.fillRect(2000, 0, 2000, 2000);
    const file = new File([await c.convertToBlob({ type: 'image/png' })], 'big.png', { type: 'image/png' });
    const url = await new Promise<string>((resolve) => {
      const r = new FileReader();
      r.onload = () => resolve(String(r.result));
      r.readAsDataURL(file);
    });
    const dt = new DataTransfer();
    dt.items.add(file);
    document.querySelector('.canvas-area > div')!.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, clientX: 300, clientY: 300, bubbles: true, cancelable: true }));
    return url;
  });
  // Decoded off the page's thread, which a busy machine gives little time.
  await expect(page.getByText('Imported big.png')).toBeVisible({ timeout: 30_000 });
  // What the canvas shows a quarter and three quarters across, and the size of the bitmap it draws.
  const shown = () => page.evaluate(() => {
    const e = window.__plotch!.engine;
    const img = e.canvas.getObjects()[0] as unknown as { getElement(): { width: number }; getBoundingRect(): { left: number; top: number; width: number; height: number } };
    e.canvas.renderAll();
    const box = img.getBoundingRect();
    const v = e.canvas.viewportTransform;
    const r = e.canvas.getRetinaScaling();
    const at = (fx: number) => [...e.canvas.getContext().getImageData(Math.round((box.left + box.width * fx) * v[0] * r + v[4] * r), Math.round((box.top + box.height / 2) * v[3] * r + v[5] * r), 1, 1).data.slice(0, 3)];
    return { drawnWidth: img.getElement().width, size: [Math.round(box.width), Math.round(box.height)], colours: [at(0.25), at(0.75)] };
  });
  const want = { drawnWidth: 3200, size: [800, 400], colours: [[255, 0, 0], [0, 0, 255]] };
  expect(await shown()).toEqual(want);
  // Stored as the file came, every pixel of it (compared as a flag: the text is long).
  const storedPicture = () => page.evaluate((url) => {
    const rec = JSON.parse(localStorage.getItem('quarnplotch:scenes')!)[0].scene.objects[0];
    return { same: rec?.src === url, width: rec?.width, height: rec?.height, scaleX: rec?.scaleX };
  }, dropped);
  await expect.poll(storedPicture, { timeout: 30_000 }).toEqual({ same: true, width: 4000, height: 2000, scaleX: 0.2 });
  await page.reload();
  await expect(status(page, 'count')).toHaveText('1 el', { timeout: 30_000 });
  expect(await shown()).toEqual(want);
  expect(await storedPicture()).toEqual({ same: true, width: 4000, height: 2000, scaleX: 0.2 });
});

test('Ctrl+S downloads the scene on the canvas as a document, and it imports again', async ({ page }) => {
  await seed(page, { [SCENES]: JSON.stringify([sceneRecord('aaaaaaaaaa', 'Plan', 9, 'a', 'b')]) });
  const nextChooser = catchFileChoosers(page);
  await open(page);
  await expect(status(page, 'count')).toHaveText('2 els');
  const download = page.waitForEvent('download');
  await page.keyboard.press('Control+s');
  const file = await download;
  expect(file.suggestedFilename()).toBe('Quarn Plotch.quarnplotch');
  await expect(page.getByText('Saved .quarnplotch')).toBeVisible();
  const text = await (await file.createReadStream()).toArray().then((parts) => Buffer.concat(parts).toString('utf8'));
  const doc = JSON.parse(text);
  expect(Object.keys(doc)).toEqual(['id', 'name', 'created', 'modified', 'scene', 'gridMode', 'gridSize', 'background', 'scale', 'thumb']);
  expect(doc).toMatchObject({ id: 'aaaaaaaaaa', name: 'Plan' });
  await page.keyboard.press('Control+o');
  await (await nextChooser()).setFiles({ name: 'again.quarnplotch', mimeType: 'application/json', buffer: Buffer.from(text) });
  await expect(page.getByText('Imported plotch')).toBeVisible();
  const list = await storedList(page);
  expect(list.map((r: { name: string }) => r.name)).toEqual(['Plan', 'Plan']);
  expect(list[0].id).not.toBe(list[1].id);
});
