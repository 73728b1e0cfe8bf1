import { expect, test, type Page } from '@playwright/test';
import { readFile } from 'node:fs/promises';

// Walks through the editor as a user does, across the views and the exports.
test.describe.configure({ timeout: 90_000 });

async function newScene(page: Page) {
  await page.goto('/');
  await page.waitForFunction(() => !!window.__plotch?.engine);
  await page.getByRole('button', { name: 'New Scene' }).first().click();
  await expect(page.locator('[data-status="count"]')).toHaveText('0 els');
}

async function drawRect(page: Page, x: number, y: number, w: number, h: number) {
  await page.keyboard.press('r');
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + w, y + h, { steps: 5 });
  await page.mouse.up();
}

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
