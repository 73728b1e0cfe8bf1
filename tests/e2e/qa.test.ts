import { expect, test } from '@playwright/test';
import { readFile } from 'node:fs/promises';
import { drawRect, openNewScene as newScene } from './support';

// Walks through the editor as a user does, across the views and the exports.
test.describe.configure({ timeout: 90_000 });

test('a hatch fill picked in the panel keeps its tile size in the SVG export', async ({ page }) => {
  await newScene(page);
  await drawRect(page, 300, 300, 200, 120);
  await page.keyboard.press('v');
  await page.mouse.click(300, 360);
  const panel = page.locator('.properties-panel-float');
  await panel.getByRole('button', { name: 'Hatch' }).click();

  // The size the canvas paints one tile at, from the rectangle's own pattern.
  const tile = await page.evaluate(() => {
    const fill = window.__plotch!.engine.canvas.getObjects()[0].fill as unknown as {
      source: { width: number; height: number }; patternTransform: number[];
    };
    return { w: fill.source.width * fill.patternTransform[0], h: fill.source.height * fill.patternTransform[3], bitmap: fill.source.width };
  });
  expect(tile.w).toBeLessThan(tile.bitmap);

  await page.getByTitle('Export (Ctrl+Shift+E)').click();
  const dialog = page.getByRole('dialog', { name: 'Export' });
  await dialog.getByRole('radio', { name: /^SVG/ }).click();
  const wait = page.waitForEvent('download');
  await dialog.getByRole('button', { name: 'Export SVG', exact: true }).click();
  const svg = await readFile((await (await wait).path())!, 'utf8');

  const image = /<pattern [^>]*>\s*<image ([^>]*)>/.exec(svg);
  expect(image).not.toBeNull();
  expect(Number(/width="([^"]+)"/.exec(image![1])![1])).toBe(tile.w);
  expect(Number(/height="([^"]+)"/.exec(image![1])![1])).toBe(tile.h);
});

test('Space and Enter after a click on a toolbar or panel button do not press it again', async ({ page }) => {
  await newScene(page);
  const count = page.locator('[data-status="count"]');
  for (const x of [200, 450, 700]) await drawRect(page, x, 300, 150, 100);
  await expect(count).toHaveText('3 els');

  await page.getByTitle('Undo (Ctrl+Z)').click();
  await expect(count).toHaveText('2 els');
  await page.keyboard.press(' ');
  await page.keyboard.press('Enter');
  await page.waitForTimeout(500); // a pressed button would have undone by now
  await expect(count).toHaveText('2 els');

  await page.keyboard.press('v');
  await page.mouse.click(200, 340);
  await page.locator('.properties-panel-float').getByRole('button', { name: 'Duplicate' }).click();
  await expect(count).toHaveText('3 els');
  await page.keyboard.press('Enter');
  await page.keyboard.press(' ');
  await page.waitForTimeout(500);
  await expect(count).toHaveText('3 els');

  // Keyboard use of the buttons is unchanged: a focused button still takes Enter.
  await page.getByTitle('Undo (Ctrl+Z)').focus();
  await page.keyboard.press('Enter');
  await expect(count).toHaveText('2 els');
  await expect(page.getByTitle('Undo (Ctrl+Z)')).toBeFocused();
});

test('a paste on the home screen leaves the scene behind it unchanged', async ({ page }) => {
  await newScene(page);
  await drawRect(page, 300, 300, 150, 100);
  await page.keyboard.press('v');
  await page.mouse.click(300, 340);
  await page.keyboard.press('Control+c');
  await expect(page.locator('[data-status="save"]')).toHaveText('SAVED', { timeout: 5000 });
  await page.getByTitle('Home — all scenes').click();
  await expect(page.locator('.home-overlay')).toBeVisible();

  // A picture and a text paste, as another program's clipboard would give them.
  await page.evaluate(async () => {
    const c = document.createElement('canvas');
    c.width = c.height = 20;
    const blob = await new Promise<Blob>((r) => c.toBlob((b) => r(b!), 'image/png'));
    const picture = new DataTransfer();
    picture.items.add(new File([blob], 'shot.png', { type: 'image/png' }));
    const text = new DataTransfer();
    text.setData('text/plain', 'hello');
    for (const data of [picture, text]) window.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  });
  await page.waitForTimeout(1500);
  expect(await page.evaluate(() => window.__plotch!.engine.canvas.getObjects().length)).toBe(1);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quarnplotch:scenes')!) as { scene: { objects: unknown[] } }[]);
  expect(stored[0].scene.objects).toHaveLength(1);
  await expect(page.locator('.toast', { hasText: 'Pasted image' })).toHaveCount(0);
});
