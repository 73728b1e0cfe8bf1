// Keys while a dialog is up: the dialog keeps them from the drawing, and "?" toggles the help.
import { expect, test, type Page } from '@playwright/test';
import { chromiumArgs, chromiumPath } from '../../scripts/chromium.ts';
import { objects, openPage, sceneRecord, seedScene } from './support';

// Headless Chromium hides every scroll bar unless told otherwise; the help's bar is the point here.
test.use({ launchOptions: { executablePath: chromiumPath, args: chromiumArgs, ignoreDefaultArgs: ['--hide-scrollbars'] } });

async function openWithRect(page: Page) {
  await seedScene(page, sceneRecord('s1', 'Keys', 1, 'r1'));
  await openPage(page);
  await expect.poll(async () => (await objects(page)).length).toBe(1);
}

const selectFirst = (page: Page) =>
  page.evaluate(() => {
    const c = window.__plotch!.engine.canvas;
    c.setActiveObject(c.getObjects()[0]);
    c.requestRenderAll();
  });

test('Delete and Escape under the open export dialog leave the selection and the dialog alone', async ({ page }) => {
  await openWithRect(page);
  await selectFirst(page);
  await page.keyboard.press('Control+Shift+E');
  const dialog = page.getByRole('dialog', { name: 'Export' });
  await expect(dialog).toBeVisible();
  // Proves the key could act: the same Delete without the dialog deletes (checked last).
  for (const key of ['Delete', 'Backspace', 'Escape']) await page.keyboard.press(key);
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press('Delete');
  await expect(dialog).toBeVisible();
  expect(await page.evaluate(() => window.__plotch!.engine.getSelection().length)).toBe(1);
  expect(await objects(page)).toHaveLength(1);

  await dialog.getByRole('button', { name: 'Close' }).click();
  await expect(dialog).toHaveCount(0);
  await page.keyboard.press('Delete');
  await expect.poll(async () => (await objects(page)).length).toBe(0);
});

test('"?" opens and closes the help; at 900 × 600 its body scrolls with a visible bar', async ({ page }) => {
  await page.setViewportSize({ width: 900, height: 600 });
  await openWithRect(page);
  await page.keyboard.press('?');
  const help = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
  await expect(help).toBeVisible();
  const body = help.locator('.help-body');
  const m = await body.evaluate((el: HTMLElement) => ({ bar: el.offsetWidth - el.clientWidth, hidden: el.scrollHeight - el.clientHeight }));
  expect(m.hidden).toBeGreaterThan(0);
  expect(m.bar).toBeGreaterThanOrEqual(8);
  // The last row can be scrolled into the body's view.
  const last = help.getByText('This shortcut help');
  await last.scrollIntoViewIfNeeded();
  const [b, r] = [await body.boundingBox(), await last.boundingBox()];
  expect(r!.y + r!.height).toBeLessThanOrEqual(b!.y + b!.height + 0.5);

  await page.keyboard.press('?');
  await expect(help).toHaveCount(0);
  await page.keyboard.press('?');
  await expect(help).toBeVisible();
  // Under the help other keys stay blocked: a tool key picks nothing.
  await page.keyboard.press('r');
  await page.keyboard.press('Escape');
  await expect(help).toHaveCount(0);
  await expect(page.locator('[data-tool="select"]')).toHaveClass(/active/);
});

/** Where the middle of the stored (unfilled) rectangle's left side is on the page. */
const rectLeftSide = (page: Page) =>
  page.evaluate(() => {
    const c = window.__plotch!.engine.canvas;
    const o = c.getObjects()[0];
    const v = c.viewportTransform;
    const r = c.upperCanvasEl.getBoundingClientRect();
    return { x: r.left + o.left! * v[0] + v[4], y: r.top + o.getCenterPoint().y * v[3] + v[5] };
  });

const focusInDialog = (page: Page) =>
  page.evaluate(() => !!document.activeElement && !!document.activeElement.closest('[role="dialog"]'));

// Each dialog, opened as a user opens it; `opener` is what holds the focus when it opens.
const dialogs: { name: string; open(page: Page): Promise<void>; close: string; opener?: string }[] = [
  { name: 'Keyboard shortcuts', open: (page) => page.keyboard.press('?'), close: 'Escape' },
  {
    name: 'Clear canvas?',
    open: async (page) => {
      await page.locator('[data-control="clear"]').focus();
      await page.keyboard.press('Enter');
    },
    close: 'Escape',
    opener: '[data-control="clear"]',
  },
  { name: 'Export', open: (page) => page.keyboard.press('Control+Shift+E'), close: 'Close' },
  { name: 'Polygon — number of sides', open: (page) => page.keyboard.press('n'), close: 'Escape' },
  {
    name: 'Set as Scale Reference',
    open: async (page) => {
      const { x, y } = await rectLeftSide(page);
      await page.mouse.click(x, y, { button: 'right' });
      await page.getByRole('menuitem', { name: 'Set as Scale Reference…' }).click();
    },
    close: 'Escape',
  },
];

for (const d of dialogs) {
  test(`Tab and Shift+Tab stay in "${d.name}"; closed, it gives the focus back`, async ({ page }) => {
    await openWithRect(page);
    await d.open(page);
    const dialog = page.getByRole('dialog', { name: d.name });
    await expect(dialog).toBeVisible();
    const before = d.opener ?? 'body';
    const outside: string[] = [];
    for (const key of [...Array(12).fill('Tab'), ...Array(12).fill('Shift+Tab')]) {
      await page.keyboard.press(key);
      if (!(await focusInDialog(page))) outside.push(`${key}: ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 80))}`);
    }
    expect(outside).toEqual([]);
    if (d.close === 'Escape') await page.keyboard.press('Escape');
    else await dialog.getByRole('button', { name: d.close }).click();
    await expect(dialog).toHaveCount(0);
    expect(await page.evaluate((sel) => document.activeElement === document.querySelector(sel), before)).toBe(true);
  });
}
