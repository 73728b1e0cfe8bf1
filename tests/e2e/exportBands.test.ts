// The built page's PNG export is painted by its workers: the file holds one zlib stream cut into
// a chunk per band, and decodes to the picture the page's own drawing makes (Copy as PNG's).
import { expect, test } from '@playwright/test';
import { readFile } from 'node:fs/promises';
import { decodePng } from '../../editor/export/testing/pngDecode';
import { openPage, sceneRecord, seedScene } from './support';

/** The IDAT chunks of a PNG file, in order. */
function idatChunks(png: Buffer): Buffer[] {
  const out: Buffer[] = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') out.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  return out;
}

test('a PNG export is painted in bands and decodes to the page\'s own picture', async ({ page }) => {
  await seedScene(page, sceneRecord('bandscene1', 'Plan', 1, 'r1', 'r2', 'r3'));
  await openPage(page);
  // The page's own picture of the drawing: Copy as PNG draws and encodes it on the page, at 2x.
  await page.evaluate(() => {
    const w = window as unknown as { __copied: Promise<number[]> };
    navigator.clipboard.write = async (items: ClipboardItem[]) => {
      w.__copied = items[0].getType('image/png').then(async (b) => [...new Uint8Array(await b.arrayBuffer())]);
    };
  });
  await page.keyboard.press('Control+Shift+C');
  await expect(page.getByText('Copied as PNG')).toBeVisible();
  const own = decodePng(Uint8Array.from(await page.evaluate(() => (window as unknown as { __copied: Promise<number[]> }).__copied)));

  await page.locator('[data-control="export"]').click();
  const wait = page.waitForEvent('download');
  await page.getByRole('dialog', { name: 'Export' }).getByRole('button', { name: 'Export PNG', exact: true }).click();
  const file = await readFile((await (await wait).path())!);
  const chunks = idatChunks(file);
  // A chunk per band, then one with the joined checksum alone.
  expect(chunks.length).toBeGreaterThan(2);
  expect(chunks[chunks.length - 1].length).toBe(4);
  const png = decodePng(new Uint8Array(file));
  expect(png.checksumHolds).toBe(true);
  expect([png.width, png.height]).toEqual([own.width, own.height]);
  expect(Buffer.compare(Buffer.from(png.pixels), Buffer.from(own.pixels))).toBe(0);
});
