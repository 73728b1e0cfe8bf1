// A document holding a text of 4 million characters opens, and the page stays usable.
import { expect, test } from '@playwright/test';
import { openPage, sceneRecord, seed, status } from './support';

test('a document with a 4 MB text imports and the editor goes on working', async ({ page }) => {
  test.setTimeout(180_000);
  await seed(page, { 'quarnplotch:scenes': JSON.stringify([sceneRecord('aaaaaaaaaa', 'A', 9)]), 'quarnplotch:activeScene': 'aaaaaaaaaa' });
  await openPage(page);
  await expect(status(page, 'count')).toHaveText('0 els');
  const line = 'the quick brown fox jumps over the lazy dog, again and again and again.'.padEnd(79, ' ');
  const text = Array.from({ length: Math.ceil(4_000_000 / 80) }, () => line).join('\n');
  const doc = {
    name: 'Long', scene: { version: '7.3.1', background: 'transparent', objects: [{
      type: 'IText', version: '7.3.1', left: 3000, top: 300, text, fontSize: 20, fontFamily: 'sans-serif', fill: '#f0f0f4', styles: [],
      qpId: 'longtext', qpKind: 'text',
    }] },
  };
  await page.locator('[title="Home — all scenes"]').click();
  const chooser = page.waitForEvent('filechooser');
  await page.getByText('Import .quarnplotch file').click();
  const started = Date.now();
  await (await chooser).setFiles({ name: 'long.quarnplotch', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(doc)) });
  await expect(page.getByText('Imported plotch')).toBeVisible({ timeout: 120_000 });
  await expect(status(page, 'count')).toHaveText('1 el');
  console.log(`[bench] import of a document with a ${(text.length / 1e6).toFixed(1)} M character text: ${Date.now() - started} ms to "Imported plotch"`);
  const lines = await page.evaluate(() => (window.__plotch!.engine.canvas.getObjects()[0] as unknown as { _textLines: unknown[] })._textLines.length);
  expect(lines).toBe(Math.ceil(4_000_000 / 80));
  // Still responsive: a rectangle can be drawn beside it (the text stands to the right, out of view).
  await page.keyboard.press('r');
  await page.mouse.move(100, 150);
  await page.mouse.down();
  await page.mouse.move(200, 220, { steps: 4 });
  await page.mouse.up();
  await expect(status(page, 'count')).toHaveText('2 els', { timeout: 60_000 });
});
