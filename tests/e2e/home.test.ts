import { expect, test, type Page } from '@playwright/test';
import { openPage as open, sceneRecord as record, seed, storedJSON, storeKeys as K } from './support';

// Whole user journeys through the built page; they outlast the default time on a busy machine.
test.describe.configure({ timeout: 90_000 });

const storedScenes = (page: Page): Promise<Array<{ id: string; name: string }> | null> => storedJSON(page, K.scenes);

test('a first start opens the home screen; nothing is stored until "New Scene"', async ({ page }) => {
  await open(page);
  const home = page.locator('.home-overlay');
  await expect(home.locator('.home-empty-title')).toHaveText('Start plotching');
  await expect(home.getByText('No scenes yet — create one to get started.')).toBeVisible();
  await expect(home.getByRole('button', { name: 'Import .quarnplotch file' })).toBeVisible();
  await expect(home.getByRole('button', { name: '← Back to canvas' })).toHaveCount(0);
  // Escape cannot leave a home screen with nothing behind it.
  await page.keyboard.press('Escape');
  await expect(home).toBeVisible();
  expect(await storedScenes(page)).toBeNull();

  await home.getByRole('button', { name: 'New Scene' }).click();
  await expect(home).toHaveCount(0);
  await expect.poll(async () => (await storedScenes(page))?.map((s) => s.name)).toEqual(['Untitled scene 1']);

  // The floating style hosts edit the drawing; they never stand over the home screen.
  await page.keyboard.press('r');
  await expect(page.locator('.tool-strip')).toBeVisible();
  await page.getByTitle('Home — all scenes').click();
  await expect(page.locator('.tool-strip')).toHaveCount(0);
  await expect(page.locator('.scene-tile-name')).toHaveText(['Untitled scene 1']);
  await expect(page.locator('.scene-tile-time')).toHaveText(['Active · Just now']);
  await page.keyboard.press('Escape');
  await expect(page.locator('.home-overlay')).toHaveCount(0);
});

test.describe('with seeded scenes', () => {
  const now = Date.now();
  const seeded = [
    record('aaaaaaaaaa', 'Newest', now - 30_000),
    record('bbbbbbbbbb', 'Ninety seconds', now - 90_000),
    record('cccccccccc', 'A day', now - 24 * 3600_000),
    record('dddddddddd', 'Ten days', now - 10 * 24 * 3600_000),
  ];
  test.beforeEach(async ({ page }) => {
    // The times shown are relative to now: hold the page's clock where the records were made.
    await page.clock.setFixedTime(now);
    await seed(page, { [K.scenes]: JSON.stringify(seeded), [K.active]: 'aaaaaaaaaa' });
    await open(page);
    await page.getByTitle('Scenes', { exact: true }).click();
  });

  test('the panel and the home screen list scenes newest first with their times', async ({ page }) => {
    await expect(page.locator('.scene-row .scene-name')).toHaveText(['Newest', 'Ninety seconds', 'A day', 'Ten days']);
    await expect(page.locator('.scene-row .scene-time')).toHaveText(['just now', '2 min ago', '1 day ago', '10 days ago']);
    await expect(page.locator('.scene-row.active .scene-name')).toHaveText('Newest');

    await page.getByTitle('Home — all scenes').click();
    const date = await page.evaluate((t) => new Date(t).toLocaleDateString(), seeded[3].modified);
    await expect(page.locator('.scene-tile-time')).toHaveText(['Active · Just now', '2 min ago', 'Yesterday', date]);
  });

  test('a panel rename commits once and Escape cancels', async ({ page }) => {
    const name = page.locator('.scene-row[data-scene-id="cccccccccc"] .scene-name');
    await name.dblclick();
    const field = page.locator('.scene-name-edit');
    await expect(field).toBeFocused();
    await field.fill('  Renamed day  ');
    await field.press('Enter');
    await expect(name).toHaveText('Renamed day');
    await expect.poll(async () => (await storedScenes(page))?.find((s) => s.id === 'cccccccccc')?.name).toBe('Renamed day');

    await name.dblclick();
    await page.locator('.scene-name-edit').fill('Never');
    await page.keyboard.press('Escape');
    await expect(page.locator('.scene-name-edit')).toHaveCount(0);
    await expect(name).toHaveText('Renamed day');
    expect((await storedScenes(page))?.find((s) => s.id === 'cccccccccc')?.name).toBe('Renamed day');
  });

  test('a home-screen rename: the name\'s double-click renames without opening, Escape keeps the old name', async ({ page }) => {
    await page.getByTitle('Home — all scenes').click();
    const tileName = page.locator('.scene-tile[data-scene-id="bbbbbbbbbb"] .scene-tile-name');
    await tileName.dblclick();
    const field = page.locator('.scene-tile[data-scene-id="bbbbbbbbbb"] input');
    await expect(field).toBeFocused();
    await field.fill('Lost');
    await page.keyboard.press('Escape');
    await expect(field).toHaveCount(0);
    await expect(page.locator('.home-overlay')).toBeVisible();
    await expect(tileName).toHaveText('Ninety seconds');

    await tileName.dblclick();
    await field.fill('Kept');
    await field.press('Enter');
    await expect(tileName).toHaveText('Kept');
    await expect(page.locator('.home-overlay')).toBeVisible();
    await expect.poll(async () => (await storedScenes(page))?.find((s) => s.id === 'bbbbbbbbbb')?.name).toBe('Kept');

    // A click elsewhere on the tile opens it.
    await page.locator('.scene-tile[data-scene-id="bbbbbbbbbb"] .scene-tile-thumb').click();
    await expect(page.locator('.home-overlay')).toHaveCount(0);
    await expect(page.locator('.scene-row.active .scene-name')).toHaveText('Kept');
  });

  test('deleting asks "Delete scene?" and the last scene cannot be deleted', async ({ page }) => {
    const more = (id: string) => page.locator(`.scene-row[data-scene-id="${id}"] [title="More"]`);
    const menuItem = (label: string) => page.locator('.scene-menu button', { hasText: label });

    await page.locator('.scene-row[data-scene-id="dddddddddd"]').hover();
    await more('dddddddddd').click();
    await menuItem('Delete').click();
    const dialog = page.getByRole('dialog', { name: 'Delete scene?' });
    await expect(dialog).toContainText('Delete Ten days? This cannot be undone.');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.locator('.scene-row')).toHaveCount(4);

    for (const id of ['dddddddddd', 'cccccccccc', 'bbbbbbbbbb']) {
      await page.locator(`.scene-row[data-scene-id="${id}"]`).hover();
      await more(id).click();
      await menuItem('Delete').click();
      await page.getByRole('dialog', { name: 'Delete scene?' }).getByRole('button', { name: 'Delete scene' }).click();
      await expect(page.locator(`.scene-row[data-scene-id="${id}"]`)).toHaveCount(0);
    }
    await expect.poll(async () => (await storedScenes(page))?.map((s) => s.id)).toEqual(['aaaaaaaaaa']);

    await page.locator('.scene-row').hover();
    await more('aaaaaaaaaa').click();
    await expect(menuItem('Delete')).toBeDisabled();
    await page.mouse.click(700, 500);
    await expect(page.locator('.scene-menu')).toHaveCount(0);

    await page.getByTitle('Home — all scenes').click();
    await page.locator('.scene-tile').click({ button: 'right' });
    await expect(menuItem('Delete')).toBeDisabled();
    await page.keyboard.press('Escape');
    await expect(page.locator('.scene-menu')).toHaveCount(0);
    await expect(page.locator('.home-overlay')).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(page.locator('.home-overlay')).toHaveCount(0);
  });

  test('Escape under a dialog opened from the home screen closes only the dialog', async ({ page }) => {
    await page.getByTitle('Home — all scenes').click();
    await page.locator('.scene-tile[data-scene-id="cccccccccc"]').click({ button: 'right' });
    await page.locator('.scene-menu button', { hasText: 'Delete' }).click();
    await expect(page.getByRole('dialog', { name: 'Delete scene?' })).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(page.getByRole('dialog')).toHaveCount(0);
    await expect(page.locator('.home-overlay')).toBeVisible();
    await expect(page.locator('.scene-tile')).toHaveCount(4);
  });
});

test('over 10,000 stored scenes the home screen and the panel build what is in view; the keyboard reaches the last tile, renames, duplicates and deletes it', async ({ page }) => {
  const now = Date.now();
  const many = Array.from({ length: 10000 }, (_, i) => record(`s${String(i).padStart(9, '0')}`, `Scene ${i + 1}`, now - 60_000 * (i + 1)));
  await seed(page, { [K.scenes]: JSON.stringify(many), [K.active]: 's000000000' });
  await open(page);
  await page.getByTitle('Home — all scenes').click();
  const tiles = page.locator('.scene-tile');
  await expect(tiles.first()).toBeVisible();
  expect(await tiles.count()).toBeLessThan(200);
  const focusedName = () => page.evaluate(() => document.activeElement?.closest('.scene-tile')?.querySelector('.scene-tile-name')?.textContent);

  // The keyboard starts on the active scene's tile, and the tiles are one stop of the Tab key: back
  // from the import button below them, at the first tile in view.
  await expect.poll(focusedName).toBe('Scene 1');
  await page.keyboard.press('Tab');
  await expect(page.getByRole('button', { name: 'Import .quarnplotch file' })).toBeFocused();
  await page.keyboard.press('Shift+Tab');
  expect(Number((await focusedName())?.slice('Scene '.length))).toBeGreaterThan(9900);
  await page.keyboard.press('Home');
  expect(await focusedName()).toBe('Scene 1');
  await expect(page.locator('.scene-tile[data-scene-id="s000000000"]')).toBeInViewport();
  await page.keyboard.press('End');
  expect(await focusedName()).toBe('Scene 10000');
  const last = page.locator('.scene-tile[data-scene-id="s000009999"]');
  await expect(last).toBeInViewport();
  await expect(last).toHaveAttribute('aria-posinset', '10000');

  const menuItem = (label: string) => page.locator('.scene-menu button', { hasText: label });
  await page.keyboard.press('Shift+F10');
  await expect(menuItem('Open')).toBeFocused();
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  const field = last.locator('input');
  await expect(field).toBeFocused();
  await field.fill('The oldest');
  await page.keyboard.press('Enter');
  // Every save writes the whole list of 10,000: a busy machine takes its time.
  await expect.poll(async () => (await storedScenes(page))?.find((s) => s.id === 's000009999')?.name, { timeout: 30_000 }).toBe('The oldest');
  expect(await focusedName()).toBe('The oldest');

  await page.keyboard.press('Shift+F10');
  await menuItem('Duplicate').focus();
  await page.keyboard.press('Enter');
  await expect.poll(async () => (await storedScenes(page))?.length, { timeout: 30_000 }).toBe(10001);

  await page.locator('.home-overlay').evaluate((o) => (o.scrollTop = o.scrollHeight));
  await last.focus();
  await page.keyboard.press('Shift+F10');
  await menuItem('Delete').focus();
  await page.keyboard.press('Enter');
  await page.getByRole('dialog', { name: 'Delete scene?' }).getByRole('button', { name: 'Delete scene' }).click();
  await expect.poll(async () => (await storedScenes(page))?.some((s) => s.id === 's000009999'), { timeout: 30_000 }).toBe(false);
  expect((await storedScenes(page))?.length).toBe(10000);

  // The scenes panel, too, builds only the rows in view.
  await page.keyboard.press('Escape');
  await expect(page.locator('.home-overlay')).toHaveCount(0);
  await page.getByTitle('Scenes', { exact: true }).click();
  await expect(page.locator('.scene-row').first()).toBeVisible();
  expect(await page.locator('.scene-row').count()).toBeLessThan(200);
});
