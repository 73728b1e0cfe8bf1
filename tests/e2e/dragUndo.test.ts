// A drag on the built page is one undo step: the undo puts the element back, on the canvas and in storage.
import { expect, test } from '@playwright/test';
import { openNewScene, reloadPage, status, storedJSON, type Rec } from './support';

const storedObjects = async (page: Parameters<typeof storedJSON>[0]) =>
  ((await storedJSON(page, 'quarnplotch:scenes')) as Rec[])[0].scene as { objects: Rec[] } | null;

test('a free arrow dragged once comes back with one Ctrl+Z and stays stored after a reload', async ({ page }) => {
  await openNewScene(page);
  await page.keyboard.press('a');
  await page.mouse.click(400, 300);
  await page.mouse.click(700, 300);
  await expect(status(page, 'count')).toHaveText('1 el');
  await page.keyboard.press('v');
  await page.keyboard.press('Escape');
  const arrowOnCanvas = () => page.evaluate(() => window.__plotch!.engine.toSceneJSON().objects.map((o) => o.qpArrow as Record<string, number>));
  const historyLength = () => page.evaluate(() => window.__plotch!.engine.history.length);
  const [drawn] = await arrowOnCanvas();
  const before = await historyLength();

  await page.mouse.move(550, 300);
  await page.mouse.down();
  await page.mouse.move(560, 400, { steps: 8 });
  await page.mouse.up();
  // the view is at zoom 1: the ends moved as the pointer did
  expect(await arrowOnCanvas()).toEqual([{ ...drawn, x1: drawn.x1 + 10, y1: drawn.y1 + 100, x2: drawn.x2 + 10, y2: drawn.y2 + 100 }]);
  expect(await historyLength()).toBe(before + 1);
  await page.keyboard.press('Control+z');
  await expect.poll(arrowOnCanvas).toEqual([drawn]);

  await expect(status(page, 'save')).toHaveText('SAVED');
  expect((await storedObjects(page))?.objects.map((o) => o.qpArrow)).toEqual([drawn]);
  await reloadPage(page);
  expect(await arrowOnCanvas()).toEqual([drawn]);
});
