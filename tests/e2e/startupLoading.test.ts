// The first screen needs only the scripts the entry page names. The PDF library
// comes with the first PDF of frames, and a failure to fetch it leaves the editor
// running with the export dialog open for another try; a PDF of the drawing needs
// no library, and the page paints its picture itself when its painters cannot load.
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

/** A scene "Plan" of one rectangle and the frame "Intro" beside it. */
function planWithFrame(id: string) {
  const record = sceneRecord(id, 'Plan', 1, 'r1');
  const frame = {
    ...record.scene.objects[0], qpId: 'ffffffff', left: 400, width: 199, height: 99, fill: 'transparent', strokeWidth: 1,
    qpKind: 'frame', qpFrameName: 'Intro', qpFrameIndex: 1,
  };
  return { ...record, scene: { ...record.scene, objects: [frame, ...record.scene.objects] } };
}

test('the editor starts on its entry scripts alone; a drawing PDF is made without the others, and a frames PDF whose library cannot load leaves the dialog open until the next try', async ({ page }) => {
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
  await seedScene(page, planWithFrame('pdfscene01'));
  await openPage(page);
  expect(refused).toEqual([]);

  await page.locator('[data-control="export"]').click();
  await dialog(page).locator('.export-option', { hasText: 'PDF' }).click();
  const drawing = page.waitForEvent('download');
  await dialog(page).getByRole('button', { name: 'Export PDF', exact: true }).click();
  expect((await drawing).suggestedFilename()).toBe('Plan.pdf');
  await expect(page.getByText('Exported Plan.pdf')).toBeVisible();
  // The picture's painters were asked for and refused.
  expect(refused.some((p) => p.includes('.worker-'))).toBe(true);

  await page.locator('[data-control="export"]').click();
  const slides = dialog(page).getByRole('button', { name: 'PDF', exact: true });
  const before = refused.length;
  await slides.click();
  await expect.poll(() => refused.length).toBeGreaterThan(before);
  await expect(slides).toBeEnabled();
  await expect(dialog(page)).toBeVisible();
  expect(await page.evaluate(() => window.__plotch?.engine?.canvas.getObjects().length)).toBe(2);

  refusing = false;
  const download = page.waitForEvent('download');
  await slides.click();
  expect((await download).suggestedFilename()).toBe('Plan-slides.pdf');
});

test('the entry page names the two large libraries as module preloads, asked for with the main script', async ({ page }) => {
  const html = await (await page.request.get('/')).text();
  const preloads = [...html.matchAll(/<link rel="modulepreload"[^>]*href="([^"]+)"/g)].map((m) => m[1]);
  expect(preloads.some((p) => /\/assets\/react-[\w-]+\.js$/.test(p))).toBe(true);
  expect(preloads.some((p) => /\/assets\/fabric-[\w-]+\.js$/.test(p))).toBe(true);
  const asked = scriptsAsked(page);
  await openPage(page);
  for (const p of preloads) expect(asked).toContain(p);
});

test('the engine is in place under the opaque splash by the time the main script has run, and the splash then leaves', async ({ page }) => {
  await page.addInitScript(() => {
    document.addEventListener('DOMContentLoaded', () => {
      const splash = document.querySelector('.app-splash');
      (window as unknown as { atScriptEnd: unknown }).atScriptEnd = {
        engine: Boolean(window.__plotch?.engine),
        staticSplash: Boolean(document.getElementById('splash')),
        splash: splash ? getComputedStyle(splash).opacity : null,
      };
    });
  });
  await openPage(page);
  expect(await page.evaluate(() => (window as unknown as { atScriptEnd: unknown }).atScriptEnd))
    .toEqual({ engine: true, staticSplash: false, splash: '1' });
  await expect(page.locator('.app-splash')).toHaveCount(0, { timeout: 10_000 });
});

/** Every script the page asks for after `open`, by path, in order. */
function scriptsAsked(page: Page): string[] {
  const asked: string[] = [];
  page.on('request', (r) => {
    const path = new URL(r.url()).pathname;
    if (path.endsWith('.js')) asked.push(path);
  });
  return asked;
}

test('the gzip and zip codec is not part of the start: a share link and a frame archive each bring it on first use', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const entry = await entryScripts(page);
  await seedScene(page, planWithFrame('zipscene01'));
  const asked = scriptsAsked(page);
  await openPage(page);
  expect(asked.filter((p) => !entry.has(p))).toEqual([]);
  await page.locator('[title="Copy share link · Shift+click = read-only"]').click();
  await expect(page.getByText('Editable link copied.')).toBeVisible();
  const codec = asked.filter((p) => !entry.has(p));
  expect(codec).toHaveLength(1);
  expect(await page.evaluate(() => navigator.clipboard.readText())).toMatch(/#plotch=[^+/=]+$/);

  const other = await context.newPage();
  const askedByOther = scriptsAsked(other);
  await openPage(other);
  expect(askedByOther.filter((p) => !entry.has(p))).toEqual([]);
  await other.locator('[data-control="export"]').click();
  const download = other.waitForEvent('download');
  await dialog(other).getByRole('button', { name: 'PNG (2x)', exact: true }).click();
  expect((await download).suggestedFilename()).toBe('Plan-frames.zip');
  expect(askedByOther).toContain(codec[0]);
});
