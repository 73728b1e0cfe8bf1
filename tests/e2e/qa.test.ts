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
  // The page's log of button presses made from the keyboard (a click with no pointer count), and of a
  // marker key: input is handled in order, so once the marker is logged every earlier key has acted.
  await page.evaluate(() => {
    const log: string[] = [];
    (window as unknown as { keyLog: string[] }).keyLog = log;
    document.addEventListener('click', (e) => {
      const button = (e.target as Element).closest('button');
      if (e.detail === 0 && button) log.push(button.title || button.textContent!);
    }, true);
    window.addEventListener('keydown', (e) => { if (e.key === 'F9') log.push('marker'); }, true);
  });
  const keyLog = async () => {
    await page.keyboard.press('F9');
    await expect.poll(() => page.evaluate(() => (window as unknown as { keyLog: string[] }).keyLog.at(-1))).toBe('marker');
    return page.evaluate(() => (window as unknown as { keyLog: string[] }).keyLog.splice(0));
  };
  const undo = page.getByTitle('Undo (Ctrl+Z)');

  // A focused button takes Enter, and the log sees it.
  await undo.focus();
  await page.keyboard.press('Enter');
  expect(await keyLog()).toEqual(['Undo (Ctrl+Z)', 'marker']);
  await expect(count).toHaveText('2 els');
  await expect(undo).toBeFocused();

  await undo.click();
  await expect(count).toHaveText('1 el');
  await page.keyboard.press(' ');
  await page.keyboard.press('Enter');
  expect(await keyLog()).toEqual(['marker']);
  await expect(count).toHaveText('1 el');

  await page.keyboard.press('v');
  await page.mouse.click(200, 340);
  await page.locator('.properties-panel-float').getByRole('button', { name: 'Duplicate' }).click();
  await expect(count).toHaveText('2 els');
  await page.keyboard.press('Enter');
  await page.keyboard.press(' ');
  expect(await keyLog()).toEqual(['marker']);
  await expect(count).toHaveText('2 els');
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

  // A picture and a text paste, as another program's clipboard would give them. The page's paste
  // handling claims an event (prevents its default) at once when it takes it, before any decoding.
  const paste = (kinds: string[]) => page.evaluate(async (which) => {
    const c = document.createElement('canvas');
    c.width = c.height = 20;
    const blob = await new Promise<Blob>((r) => c.toBlob((b) => r(b!), 'image/png'));
    return which.map((kind) => {
      const data = new DataTransfer();
      if (kind === 'picture') data.items.add(new File([blob], 'shot.png', { type: 'image/png' }));
      else data.setData('text/plain', 'hello');
      const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    });
  }, kinds);
  expect(await paste(['picture', 'text'])).toEqual([false, false]);
  expect(await page.evaluate(() => window.__plotch!.engine.canvas.getObjects().length)).toBe(1);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quarnplotch:scenes')!) as { scene: { objects: unknown[] } }[]);
  expect(stored[0].scene.objects).toHaveLength(1);

  // Back on the canvas the same paste is taken and lands.
  await page.keyboard.press('Escape');
  await expect(page.locator('.home-overlay')).toHaveCount(0);
  expect(await paste(['picture'])).toEqual([true]);
  await expect(page.locator('.toast', { hasText: 'Pasted image' })).toHaveCount(1);
  await expect(page.locator('[data-status="count"]')).toHaveText('2 els');
});
