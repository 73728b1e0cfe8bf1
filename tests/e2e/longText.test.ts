// A document holding a text of 4 million characters opens, and the page stays usable.
import { expect, test, type Page } from '@playwright/test';
import { openPage, sceneRecord, seed, status } from './support';

const LINES = Math.ceil(4_000_000 / 80);

/** Opens a page with an empty scene and starts the import of a document with one long text at (left, top). */
async function importLongText(page: Page, left: number, top: number, beforeChoice: () => Promise<void> = async () => {}) {
  await seed(page, { 'quarnplotch:scenes': JSON.stringify([sceneRecord('aaaaaaaaaa', 'A', 9)]), 'quarnplotch:activeScene': 'aaaaaaaaaa' });
  await openPage(page);
  await expect(status(page, 'count')).toHaveText('0 els');
  const line = 'the quick brown fox jumps over the lazy dog, again and again and again.'.padEnd(79, ' ');
  const text = Array.from({ length: LINES }, () => line).join('\n');
  const doc = {
    name: 'Long', scene: { version: '7.3.1', background: 'transparent', objects: [{
      type: 'IText', version: '7.3.1', left, top, text, fontSize: 20, fontFamily: 'sans-serif', fill: '#f0f0f4', styles: [],
      qpId: 'longtext', qpKind: 'text',
    }] },
  };
  await page.locator('[title="Home — all scenes"]').click();
  const chooser = page.waitForEvent('filechooser');
  await page.getByText('Import .quarnplotch file').click();
  await beforeChoice();
  const started = Date.now();
  await (await chooser).setFiles({ name: 'long.quarnplotch', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(doc)) });
  await expect(page.getByText('Imported plotch')).toBeVisible({ timeout: 120_000 });
  await expect(status(page, 'count')).toHaveText('1 el');
  return { chars: text.length, toToast: Date.now() - started };
}

test('a document with a 4 MB text imports and the editor goes on working', async ({ page }) => {
  test.setTimeout(180_000);
  const { chars, toToast } = await importLongText(page, 3000, 300);
  console.log(`[bench] import of a document with a ${(chars / 1e6).toFixed(1)} M character text: ${toToast} ms to "Imported plotch"`);
  const lines = await page.evaluate(() => (window.__plotch!.engine.canvas.getObjects()[0] as unknown as { _textLines: unknown[] })._textLines.length);
  expect(lines).toBe(LINES);
  // Still responsive: a rectangle can be drawn beside it (the text stands to the right, out of view).
  await page.keyboard.press('r');
  await page.mouse.move(100, 150);
  await page.mouse.down();
  await page.mouse.move(200, 220, { steps: 4 });
  await page.mouse.up();
  await expect(status(page, 'count')).toHaveText('2 els', { timeout: 60_000 });
});

test('a document with a 4 MB text in view imports and is drawn', async ({ page }) => {
  test.setTimeout(180_000);
  // Centred on the view: the lines of its middle are in view, the rest above and below it.
  // Times in the page: from the file's choice to the first draw that holds the text.
  const { chars } = await importLongText(page, 500, 400, () => page.evaluate(() => {
    const w = window as unknown as { __times: Record<string, number> };
    w.__times = {};
    document.addEventListener('change', () => (w.__times.picked ??= performance.now()), true);
    const canvas = window.__plotch!.engine.canvas;
    canvas.on('after:render', () => {
      if (canvas.getObjects().some((o) => (o as unknown as { qpId?: string }).qpId === 'longtext')) w.__times.drawn ??= performance.now();
    });
  }));
  const times = await page.waitForFunction(() => {
    const t = (window as unknown as { __times: Record<string, number> }).__times;
    return t.drawn !== undefined && t;
  }).then((h) => h.jsonValue() as Promise<Record<string, number>>);
  console.log(`[bench] a ${(chars / 1e6).toFixed(1)} M character text in view: ${Math.round(times.drawn - times.picked)} ms from the file's choice to its first draw`);
  // The view shows the text: light pixels where its lines are.
  const lit = await page.evaluate(() => {
    const el = window.__plotch!.engine.canvas.getElement();
    const data = el.getContext('2d')!.getImageData(0, 0, el.width, el.height).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] > 200 && data[i + 3] > 200) n++;
    return n;
  });
  expect(lit).toBeGreaterThan(1000);
});
