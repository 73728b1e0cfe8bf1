// The first screen needs only the entry page's own scripts; the export code
// comes later, and a failure to fetch it leaves the editor running.
import { expect, test, type Page } from '@playwright/test';
import { openEmptyScene } from './support';

/** The scripts the entry page names itself: its module script and the module preloads. */
async function entryScripts(page: Page): Promise<Set<string>> {
  const html = await (await page.request.get('/')).text();
  const names = [...html.matchAll(/<(?:script|link)\b[^>]*(?:src|href)="([^"]+\.js)"/g)].map((m) => new URL(m[1], page.url() || 'http://x/').pathname);
  expect(names.length).toBeGreaterThan(0);
  return new Set(names);
}

/** Refuses every script the entry page does not name while `refusing()` holds; returns the refused paths. */
async function refuseLaterScripts(page: Page, entry: Set<string>, refusing: () => boolean): Promise<string[]> {
  const refused: string[] = [];
  await page.route(/\.js(\?.*)?$/, (route) => {
    const path = new URL(route.request().url()).pathname;
    if (refusing() && !entry.has(path)) {
      refused.push(path);
      return route.abort('failed');
    }
    return route.continue();
  });
  return refused;
}

const dialog = (page: Page) => page.getByRole('dialog', { name: 'Export' });

test('the editor starts on its entry scripts alone; export says it could not load and works once it can', async ({ page }) => {
  await page.goto('/');
  const entry = await entryScripts(page);
  let refusing = true;
  const refused = await refuseLaterScripts(page, entry, () => refusing);

  await openEmptyScene(page, 's1', 'Plan');
  // The export code was asked for after start-up (and refused), so the first screen never needed it.
  await expect.poll(() => refused.length).toBeGreaterThan(0);

  await page.locator('[data-control="export"]').click();
  await expect(page.getByText(/^Export could not load/)).toBeVisible();
  await expect(dialog(page)).toHaveCount(0);
  expect(await page.evaluate(() => Boolean(window.__plotch?.engine))).toBe(true);

  refusing = false;
  await page.locator('[data-control="export"]').click();
  await expect(dialog(page)).toBeVisible();
});

test('copy as PNG waits for the export code when it is not in yet', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.goto('/');
  const entry = await entryScripts(page);
  let refusing = true;
  const refused = await refuseLaterScripts(page, entry, () => refusing);
  await openEmptyScene(page, 's1', 'Plan');
  await expect.poll(() => refused.length).toBeGreaterThan(0);
  refusing = false;
  await page.locator('.canvas-area').click({ position: { x: 400, y: 300 } });
  await page.keyboard.press('Control+Shift+C');
  await expect(page.getByText('Copied as PNG')).toBeVisible();
});
