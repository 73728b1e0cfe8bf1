import { expect, test, type Page } from '@playwright/test';
import { dragRect, openEmptyScene, openPage, reloadPage, status, storedJSON, storeKeys } from './support';

// Several test runs share this machine; give each page some room.
test.describe.configure({ timeout: 90_000 });

/** Opens the editor on one stored empty scene. */
const open = (page: Page) => openEmptyScene(page, 'seedscene1', 'Seed');

const toolButton = (page: Page, id: string) => page.locator(`button[data-tool="${id}"]`);
const storedPrefs = (page: Page) => storedJSON(page, storeKeys.prefs);


test('the toolbar starts on the select tool with undo and redo disabled and the dot grid', async ({ page }) => {
  await open(page);
  await expect(page.locator('.tool-btn.active[data-tool]')).toHaveCount(1);
  await expect(toolButton(page, 'select')).toHaveClass(/active/);
  await expect(toolButton(page, 'select')).toHaveAttribute('title', 'Select (V)');
  await expect(page.locator('[data-control="undo"]')).toBeDisabled();
  await expect(page.locator('[data-control="redo"]')).toBeDisabled();
  await expect(page.locator('[data-control="grid"]')).toHaveAttribute('title', 'Grid: dot (G) — right-click for size');
  await expect(status(page, 'tool')).toHaveText('select');
  await expect(status(page, 'zoom')).toHaveText('100%');
  await expect(status(page, 'save')).toHaveText('SAVED');
});

test('the status bar counts elements drawn with the real pointer, and the drawing survives a reload', async ({ page }) => {
  await open(page);
  await expect(status(page, 'count')).toHaveText('0 els');
  await toolButton(page, 'rect').click();
  await expect(status(page, 'tool')).toHaveText('rect');
  await expect(status(page, 'hint')).toHaveText('Drag to draw · Shift = constrain · Alt = from centre');
  await dragRect(page, 400, 300);
  await expect(status(page, 'count')).toHaveText('1 el');
  await dragRect(page, 700, 400);
  await expect(status(page, 'count')).toHaveText('2 els');
  await expect(page.locator('[data-control="undo"]')).toBeEnabled();
  await expect.poll(async () => (await storedJSON(page, storeKeys.scenes))[0].scene.objects.length).toBe(2);
  await expect(status(page, 'save')).toHaveText('SAVED');

  await reloadPage(page);
  await expect(status(page, 'count')).toHaveText('2 els');
  const list = await storedJSON(page, storeKeys.scenes);
  expect(list).toHaveLength(1);
  expect(list[0].thumb).toMatch(/^data:image\/png;base64,/);
});

// A tool is picked with its toolbar button or with its key; both remember its style.
const pickers: [string, (page: Page, tool: 'select' | 'rect' | 'pencil') => Promise<void>][] = [
  ['its toolbar button', (page, tool) => toolButton(page, tool).click()],
  ['its key', (page, tool) => page.keyboard.press({ select: 'v', rect: 'r', pencil: 'p' }[tool])],
];
for (const [via, pick] of pickers) {
  test(`a tool picked with ${via} brings back its remembered stroke width after a reload`, async ({ page }) => {
    const width = () => page.evaluate(() => window.__plotch!.engine.style.strokeWidth);
    await open(page);
    await pick(page, 'rect');
    await page.evaluate(() => window.__plotch!.engine.setStyle({ strokeWidth: 10 }));
    await pick(page, 'pencil');
    expect(await width()).toBe(10);
    await page.evaluate(() => window.__plotch!.engine.setStyle({ strokeWidth: 1 }));
    await pick(page, 'select');
    expect((await storedPrefs(page)).toolPrefs.rect.strokeWidth).toBe(10);

    await reloadPage(page);
    await pick(page, 'rect');
    expect(await width()).toBe(10);
    await pick(page, 'pencil');
    expect(await width()).toBe(1);
  });
}

test('picking a tool leaves the selected element as it was', async ({ page }) => {
  await open(page);
  // The select tool is left with a wide red stroke, the rectangle drawn thin.
  await page.evaluate(() => window.__plotch!.engine.setStyle({ strokeWidth: 10, stroke: '#ff0000' }));
  await toolButton(page, 'rect').click();
  await page.evaluate(() => window.__plotch!.engine.setStyle({ strokeWidth: 3, stroke: '#f0f0f4' }));
  await dragRect(page, 400, 300);
  await page.keyboard.press('v');
  await page.evaluate(() => {
    const e = window.__plotch!.engine;
    e.canvas.setActiveObject(e.canvas.getObjects()[0]);
    e.canvas.requestRenderAll();
  });
  // Picking select again while the rectangle is selected brings back the wide stroke for new elements only.
  await toolButton(page, 'select').click();
  const result = await page.evaluate(() => {
    const e = window.__plotch!.engine;
    const o = e.canvas.getObjects()[0];
    return { element: [o.strokeWidth, o.stroke], style: [e.style.strokeWidth, e.style.stroke] };
  });
  expect(result).toEqual({ element: [3, '#f0f0f4'], style: [10, '#ff0000'] });
});

test('the theme toggle persists and is already light before the App first renders after a reload', async ({ page }) => {
  await page.addInitScript(() => {
    const seen: Record<string, boolean> = {};
    (window as unknown as { lightAt: Record<string, boolean> }).lightAt = seen;
    const light = () => document.documentElement.classList.contains('light');
    document.addEventListener('DOMContentLoaded', () => { seen.parsed = light(); });
    // The App's first render replaces the static splash.
    new MutationObserver((_, obs) => {
      const root = document.getElementById('root');
      if (root && !document.getElementById('splash')) {
        seen.firstRender = light();
        obs.disconnect();
      }
    }).observe(document, { childList: true, subtree: true });
  });
  await open(page);
  const theme = page.locator('[data-control="theme"]');
  await expect(theme).toHaveAttribute('title', 'Switch to light theme');
  await theme.click();
  await expect(page.locator('html')).toHaveClass(/light/);
  await expect(theme).toHaveAttribute('title', 'Switch to dark theme');
  expect(await storedPrefs(page)).toMatchObject({ theme: 'light', background: 'white' });
  expect(await page.evaluate(() => window.__plotch!.engine.style.stroke)).toBe('#000000');

  await reloadPage(page);
  expect(await page.evaluate(() => (window as unknown as { lightAt: Record<string, boolean> }).lightAt)).toEqual({ parsed: true, firstRender: true });
  const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  expect(bg).toBe('rgb(244, 244, 239)');
});

test('a stored null under the preferences key keeps the dark theme', async ({ page }) => {
  await page.addInitScript(() => localStorage.setItem('quarnplotch:prefs', 'null'));
  await openPage(page);
  await expect(page.locator('html')).not.toHaveClass(/light/);
});

test('the grid-size menu opens on right-click, marks the size and closes on a pick', async ({ page }) => {
  await open(page);
  const grid = page.locator('[data-control="grid"]');
  await grid.click({ button: 'right' });
  const menu = page.locator('[data-menu="grid-size"]');
  await expect(menu).toBeVisible();
  expect(await page.evaluate(() => window.__plotch!.engine.gridMode)).toBe('dot');
  await expect(menu.getByRole('button', { name: '10 px' })).toHaveCSS('color', 'rgb(139, 92, 246)');
  await menu.getByRole('button', { name: '20 px' }).click();
  await expect(menu).toHaveCount(0);
  expect(await page.evaluate(() => window.__plotch!.engine.gridSize)).toBe(20);
  expect((await storedPrefs(page)).gridSize).toBe(20);
});

test('a click beside an open menu only closes it', async ({ page }) => {
  await open(page);
  await page.locator('[data-control="background"]').click();
  await expect(page.locator('[data-menu="background"]')).toBeVisible();
  // A click on a tool button lands on the catcher instead.
  const box = (await toolButton(page, 'rect').boundingBox())!;
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await expect(page.locator('[data-menu="background"]')).toHaveCount(0);
  await expect(toolButton(page, 'select')).toHaveClass(/active/);
});

test('the background menu switches the stroke and says so for a light background', async ({ page }) => {
  await open(page);
  await page.locator('[data-control="background"]').click();
  await page.locator('[data-background="white"]').click();
  await expect(page.locator('.toast').filter({ hasText: 'Switching to light background — stroke color updated.' })).toBeVisible();
  await expect(page.locator('[data-control="background"]')).toHaveAttribute('title', 'Background (white)');
  await expect(page.locator('.color-swatch-indicator')).toHaveCSS('border-top-style', 'none');
  expect(await page.evaluate(() => window.__plotch!.engine.bgHex())).toBe('#ffffff');
});

test('the keys pick tools, cycle the grid, toggle snapping and open the help', async ({ page }) => {
  // T then X must come within 800 ms; a busy machine may take longer between two presses.
  await page.clock.setFixedTime(new Date());
  await open(page);
  await page.mouse.click(600, 500);
  await page.keyboard.press('e');
  await expect(toolButton(page, 'eraser')).toHaveClass(/active/);
  await page.keyboard.press('t');
  await page.keyboard.press('x');
  await expect(toolButton(page, 'text')).toHaveClass(/active/);
  await page.keyboard.press('Escape');
  await expect(toolButton(page, 'select')).toHaveClass(/active/);
  await page.keyboard.press('g');
  await expect(status(page, 'grid')).toHaveText('⊞');
  await page.keyboard.press('m');
  await expect(page.locator('.toast').filter({ hasText: 'Smart snap off' })).toBeVisible();
  await expect(page.locator('[data-control="snap"]')).not.toHaveClass(/active/);
  await page.keyboard.press('?');
  const help = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
  await expect(help).toBeVisible();
  await expect(help.locator('kbd')).toHaveCount(28);
  await page.keyboard.press('Escape');
  await expect(help).toHaveCount(0);
});

test('the outward links open apart from the editor, and the web page registers no worker over http', async ({ page }) => {
  await page.addInitScript(() => {
    const opened: unknown[] = [];
    (window as unknown as { opened: unknown[] }).opened = opened;
    window.open = (...args: unknown[]) => {
      opened.push(args);
      return null;
    };
  });
  await open(page);
  await page.locator('[data-control="quarn2d"]').click();
  await page.locator('[data-control="download"]').click();
  const opened = (await page.evaluate(() => (window as unknown as { opened: string[][] }).opened)) as string[][];
  expect(opened.map((a) => [a[1], a[2]])).toEqual([
    ['_blank', 'noopener,noreferrer'],
    ['_blank', 'noopener,noreferrer'],
  ]);
  expect(opened.every((a) => a[0].startsWith('https://'))).toBe(true);
  await page.waitForLoadState('load');
  expect(await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length)).toBe(0);
});

test('the page shell serves its manifest, worker and pictures', async ({ request }) => {
  const manifest = await (await request.get('/manifest.json')).json();
  expect(Object.keys(manifest)).toEqual(['name', 'short_name', 'description', 'start_url', 'display', 'background_color', 'theme_color', 'icons']);
  for (const path of ['/sw.js', '/splash.svg', '/icon.svg', '/favicon.png', '/favicon-32.png', '/icons.svg', '/fonts/Merrowscript-Regular.ttf']) {
    expect((await request.get(path)).status(), path).toBe(200);
  }
});
