import { expect, test, type Locator, type Page } from '@playwright/test';
import { drawRect, openEmptyScene, openPage, seed, storeKeys, storedJSON } from './support';

// Whole user journeys through the built page; they outlast the default time on a busy machine.
test.describe.configure({ timeout: 90_000 });

const first = (page: Page) =>
  page.evaluate(() => {
    const o = window.__plotch!.engine.canvas.getObjects()[0] as unknown as { opacity: number; rx?: number } | undefined;
    return o ? { opacity: o.opacity, rx: o.rx ?? 0 } : null;
  });
const undo = (page: Page) => page.evaluate(() => window.__plotch!.engine.undo());

/** Presses a slider's thumb at one end and drags it, in many steps, to the other end. */
async function dragSlider(page: Page, slider: Locator, from: 'left' | 'right') {
  // The panel slides in: press only once it has come in and its slide has ended.
  const panel = page.locator('.properties-panel-float');
  await expect(panel).toHaveClass(/\bvisible\b/);
  await panel.evaluate(async (el) => {
    const ending = el.getAnimations({ subtree: true }).filter((a) => a.effect?.getComputedTiming().endTime !== Infinity);
    await Promise.all(ending.map((a) => a.finished));
  });
  const box = (await slider.boundingBox())!;
  const y = box.y + box.height / 2;
  const [a, b] = from === 'left' ? [box.x + 2, box.x + box.width + 20] : [box.x + box.width - 2, box.x - 20];
  await page.mouse.move(a, y);
  await page.mouse.down();
  await page.mouse.move(b, y, { steps: 30 });
  await page.mouse.up();
}

test('one drag of a slider is one undo step; typed opacity is one step when confirmed', async ({ page }) => {
  await openEmptyScene(page, 'slidersxxx', 'Sliders');
  await drawRect(page, 400, 300, 160, 120);
  await page.keyboard.press('v');
  await page.keyboard.press('Control+a');
  const panel = page.locator('.properties-panel-float');

  await expect(panel).toBeVisible();
  await dragSlider(page, panel.getByLabel('Opacity', { exact: true }), 'right');
  await expect.poll(() => first(page)).toEqual({ opacity: 0, rx: 14 });
  await dragSlider(page, panel.getByLabel('Corner radius'), 'left');
  await expect.poll(async () => (await first(page))?.rx).toBe(48);

  // Typing 50 shows 5 % on the way; only the confirmed 50 % is recorded.
  const field = panel.getByLabel('Opacity value');
  await field.fill('');
  await field.pressSequentially('50');
  await field.press('Enter');
  await expect.poll(async () => (await first(page))?.opacity).toBe(0.5);
  // Undo pressed while a value is being typed takes back that value only.
  await field.fill('');
  await field.pressSequentially('20');
  await field.press('Control+z');
  await expect.poll(() => first(page)).toEqual({ opacity: 0.5, rx: 48 });

  // Back through the steps: 50 %, the radius drag, the opacity drag, the rectangle.
  await undo(page);
  expect(await first(page)).toEqual({ opacity: 0, rx: 48 });
  await undo(page);
  expect(await first(page)).toEqual({ opacity: 0, rx: 14 });
  await undo(page);
  expect(await first(page)).toEqual({ opacity: 1, rx: 14 });
  await undo(page);
  expect(await first(page)).toBeNull();
});

test('a double-click on another scene\'s name in the panel renames that scene', async ({ page }) => {
  const now = Date.now();
  const rec = (id: string, name: string, modified: number) => ({
    id, name, created: modified, modified, scene: null, gridMode: 'dot', gridSize: 10, background: 'quarn', scale: null,
  });
  // The current scene is not the newest: the save that a switch makes moves it to the top.
  const scenes = [rec('newestxxxx', 'Newest', now - 60_000), rec('currentxxx', 'Current', now - 120_000), rec('olderxxxxx', 'Older', now - 180_000)];
  await seed(page, { [storeKeys.scenes]: JSON.stringify(scenes), [storeKeys.active]: 'currentxxx' });
  await openPage(page);
  await expect(page.locator('.home-overlay')).toHaveCount(0);
  await page.getByTitle('Scenes', { exact: true }).click();
  await expect(page.locator('.scene-row .scene-name')).toHaveText(['Newest', 'Current', 'Older']);

  await page.locator('.scene-row[data-scene-id="newestxxxx"] .scene-name').dblclick();
  const field = page.locator('.scene-name-edit');
  await expect(field).toBeFocused();
  await expect(page.locator('.scene-row[data-scene-id="newestxxxx"] .scene-name-edit')).toHaveCount(1);
  await field.fill('Renamed');
  await field.press('Enter');
  await expect(page.locator('.scene-row.active .scene-name')).toHaveText('Renamed');
  const names = async () => Object.fromEntries(((await storedJSON(page, storeKeys.scenes)) as Array<{ id: string; name: string }>).map((s) => [s.id, s.name]));
  await expect.poll(names).toEqual({ newestxxxx: 'Renamed', currentxxx: 'Current', olderxxxxx: 'Older' });

  // Once the pointer has left the panel, the list is in newest-first order again.
  await page.mouse.move(900, 500);
  await expect(page.locator('.scene-row .scene-name')).toHaveText(['Current', 'Renamed', 'Older']);
});
