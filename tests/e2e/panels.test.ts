import { expect, test, type Page } from '@playwright/test';
import { drawRect, openNewScene } from './support';

// Whole user journeys through the built page; they outlast the default time on a busy machine.
test.describe.configure({ timeout: 90_000 });

const count = (page: Page) => page.evaluate(() => window.__plotch!.engine.count());

test('"Clear everything" clears, the toolbar\'s Undo brings it back; Delete under the dialog deletes nothing', async ({ page }) => {
  await openNewScene(page);
  await drawRect(page, 300, 300);
  await drawRect(page, 600, 300);
  await expect.poll(() => count(page)).toBe(2);

  // Select everything, then open the dialog: its keys must not reach the drawing.
  await page.keyboard.press('v');
  await page.keyboard.press('Control+a');
  await expect.poll(() => page.evaluate(() => window.__plotch!.engine.getSelection().length)).toBe(2);
  await page.locator('[data-control="clear"]').click();
  const dialog = page.getByRole('dialog', { name: 'Clear canvas?' });
  await expect(dialog).toContainText('This deletes everything on the canvas. This can be undone with Ctrl+Z.');
  await page.keyboard.press('Delete');
  await page.keyboard.press('Backspace');
  expect(await count(page)).toBe(2);
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  expect(await count(page)).toBe(2);

  await page.locator('[data-control="clear"]').click();
  await dialog.getByRole('button', { name: 'Clear everything' }).click();
  // The toast stands for 2.6 s: look for it first, before anything a slow machine may dwell on.
  await expect(page.locator('.toast', { hasText: 'Canvas cleared' })).toBeVisible();
  await expect(dialog).toHaveCount(0);
  expect(await count(page)).toBe(0);
  await page.locator('[data-control="undo"]').click();
  await expect.poll(() => count(page)).toBe(2);
});

test('the sides dialog takes 12 typed normally and clamps 30 to 24', async ({ page }) => {
  await openNewScene(page);
  const sides = () => page.evaluate(() => window.__plotch!.engine.style.polygonSides);
  const dialog = page.getByRole('dialog', { name: 'Polygon — number of sides' });

  await page.keyboard.press('n');
  await expect(dialog).toBeVisible();
  const field = dialog.getByRole('spinbutton');
  await expect(field).toBeFocused();
  await field.selectText();
  await page.keyboard.type('12');
  await expect(field).toHaveValue('12');
  await expect(dialog.getByRole('button', { name: 'Use 12 sides' })).toBeVisible();
  await page.keyboard.press('Enter');
  await expect(dialog).toHaveCount(0);
  expect(await sides()).toBe(12);

  await page.keyboard.press('v');
  await page.keyboard.press('n');
  await expect(field).toHaveValue('12');
  await field.fill('30');
  await dialog.getByRole('button', { name: 'Use 24 sides' }).click();
  expect(await sides()).toBe(24);

  // Escape closes only the dialog; the tool stays and the count is kept.
  await page.keyboard.press('v');
  await page.keyboard.press('n');
  await dialog.getByRole('button', { name: '6', exact: true }).click();
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  expect(await sides()).toBe(24);
  expect(await page.evaluate(() => window.__plotch!.engine.tool)).toBe('ngon');
});

test('properties panel: a selected rectangle shows the panel; picking a colour recolours it', async ({ page }) => {
  await openNewScene(page);
  await drawRect(page, 400, 300);
  await page.keyboard.press('v');
  await page.mouse.click(400, 340);
  const panel = page.locator('.properties-panel-float');
  await expect(panel).toBeVisible();
  await expect(panel.locator('.prop-row').first()).toContainText('Color');
  await panel.locator('.dropdown-row button').first().click();
  await panel.locator('.color-picker button[title="#22c55e"]').click();
  await expect(panel.locator('.color-picker')).toHaveCount(0);
  const stroke = await page.evaluate(() => window.__plotch!.engine.getSelection()[0]?.stroke);
  expect(stroke).toBe('#22c55e');
  await panel.getByTitle('Close (Esc)').click();
  await expect(panel).toHaveCount(0);
});

test('context menu: a right press on an element sets a scale reference through the dialog, and clears it', async ({ page }) => {
  await openNewScene(page);
  await drawRect(page, 400, 300);
  await page.keyboard.press('v');
  await page.mouse.click(400, 340, { button: 'right' });
  const menu = page.locator('.context-menu');
  await expect(menu).toBeVisible();
  await expect(menu.getByRole('menuitem', { name: 'Clear Scale' })).toBeDisabled();
  await menu.getByRole('menuitem', { name: 'Set as Scale Reference…' }).click();
  const dialog = page.getByRole('dialog', { name: 'Set as Scale Reference' });
  const setButton = dialog.getByRole('button', { name: 'Set Scale' });
  await expect(setButton).toBeDisabled();
  await dialog.getByRole('spinbutton').nth(0).fill('4');
  await dialog.getByRole('spinbutton').nth(1).fill('0');
  await expect(setButton).toBeDisabled();
  await dialog.getByRole('spinbutton').nth(1).fill('2');
  await setButton.click();
  await expect(page.locator('.toast', { hasText: '~ Scale set' })).toBeVisible();
  // Real units per scene unit of the 120 by 80 box with its 3-pixel stroke.
  expect(await page.evaluate(() => window.__plotch!.engine.scale)).toEqual({ rx: 4 / 123, ry: 2 / 83 });

  await page.mouse.click(400, 340, { button: 'right' });
  await menu.getByRole('menuitem', { name: 'Clear Scale' }).click();
  await expect(page.locator('.toast', { hasText: 'Scale reference cleared' })).toBeVisible();
  expect(await page.evaluate(() => window.__plotch!.engine.scale)).toBeNull();
});
