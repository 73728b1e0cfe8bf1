// The first screen needs only the scripts the entry page names; the PDF
// library comes with the first PDF, and a failure to fetch it leaves the
// editor running with the export dialog open for another try.
import { expect, test, type Page } from '@playwright/test';
import { openPage, sceneRecord, seedScene } from './support';

/** The scripts the entry page names itself: its module script and the module preloads. */
async function entryScripts(page: Page): Promise<Set<string>> {
  const html = await (await page.request.get('/')).text();
  const names = [...html.matchAll(/<(?:script|link)\b[^>]*(?:src|href)="([^"]+\.js)"/g)].map((m) => new URL(m[1], 'http://x/').pathname);
  expect(names.length).toBeGreaterThan(0);
  return new Set(names);
}

const dialog = (page: Page) => page.getByRole('dialog', { name: 'Export' });

test('the editor starts on its entry scripts alone; a PDF whose library cannot load leaves the dialog open, and the next try exports', async ({ page }) => {
  const entry = await entryScripts(page);
  let refusing = true;
  const refused: string[] = [];
  await page.route(/\.js(\?.*)?$/, (route) => {
    const path = new URL(route.request().url()).pathname;
    if (refusing && !entry.has(path)) {
      refused.push(path);
      return route.abort('failed');
    }
    return route.continue();
  });
  await seedScene(page, sceneRecord('pdfscene01', 'Plan', 1, 'r1'));
  await openPage(page);
  expect(refused).toEqual([]);

  await page.locator('[data-control="export"]').click();
  await dialog(page).locator('.export-option', { hasText: 'PDF' }).click();
  const button = dialog(page).getByRole('button', { name: 'Export PDF', exact: true });
  await button.click();
  await expect.poll(() => refused.length).toBeGreaterThan(0);
  await expect(button).toBeEnabled();
  await expect(dialog(page)).toBeVisible();
  expect(await page.evaluate(() => window.__plotch?.engine?.canvas.getObjects().length)).toBe(1);

  refusing = false;
  const download = page.waitForEvent('download');
  await button.click();
  expect((await download).suggestedFilename()).toBe('Plan.pdf');
  await expect(page.getByText('Exported Plan.pdf')).toBeVisible();
});
