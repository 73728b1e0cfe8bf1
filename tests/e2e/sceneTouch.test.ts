import { expect, test, type Page } from '@playwright/test';
import { drawRect, openPage, sceneRecord, seed, storedJSON, storeKeys } from './support';

// A touch screen: taps come as touches, and the pointer leaves the panel with every lifted finger.
test.use({ hasTouch: true });
test.describe.configure({ timeout: 90_000 });

const storedNames = async (page: Page) =>
  ((await storedJSON(page, storeKeys.scenes)) as { id: string; name: string }[] | null)?.map((s) => [s.id, s.name]);
const rowOrder = (page: Page) => page.locator('.scene-row').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-scene-id')));

test('a double tap on a scene\'s name in the panel renames that scene, also when the first tap\'s save moves the rows', async ({ page }) => {
  const now = Date.UTC(2026, 0, 15, 12);
  await page.clock.setFixedTime(now);
  const seeded = [
    sceneRecord('aaaaaaaaaa', 'Newest', now - 1_000),
    sceneRecord('bbbbbbbbbb', 'Ninety seconds', now - 90_000),
    sceneRecord('cccccccccc', 'A day', now - 24 * 3600_000),
  ];
  await seed(page, { [storeKeys.scenes]: JSON.stringify(seeded), [storeKeys.active]: 'cccccccccc' });
  await openPage(page);
  await page.getByTitle('Scenes', { exact: true }).tap();
  // An unsaved edit of the open scene, the last row: leaving it saves it, and it moves to the top.
  await drawRect(page, 700, 400);

  const name = page.locator('.scene-row[data-scene-id="bbbbbbbbbb"] .scene-name');
  const box = (await name.boundingBox())!;
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  // As quick as fingers: the first tap's switch saves the open scene, which moves to the top.
  await page.touchscreen.tap(at.x, at.y);
  await page.touchscreen.tap(at.x, at.y);

  const field = page.locator('.scene-name-edit');
  await expect(field).toBeFocused();
  await expect(page.locator('.scene-row[data-scene-id="bbbbbbbbbb"] .scene-name-edit')).toHaveCount(1);
  await field.fill('Tapped');
  await field.press('Enter');
  await expect(name).toHaveText('Tapped');
  await expect.poll(() => storedNames(page)).toEqual([['cccccccccc', 'A day'], ['aaaaaaaaaa', 'Newest'], ['bbbbbbbbbb', 'Tapped']]);
  await expect.poll(() => rowOrder(page)).toEqual(['cccccccccc', 'aaaaaaaaaa', 'bbbbbbbbbb']);
});
