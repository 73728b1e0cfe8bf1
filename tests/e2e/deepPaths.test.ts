// Addresses below the site root open the editor: its files are named from the root.
import { expect, test } from '@playwright/test';
import { gzipSync, strToU8 } from 'fflate';
import { openPage, sceneOf, status } from './support';

const fragment = (value: unknown) =>
  '#plotch=' + encodeURIComponent(Buffer.from(gzipSync(strToU8(JSON.stringify(value)), { level: 6 })).toString('base64'));

test.describe('an address two levels deep', () => {
  test('/a/b/ opens the editor with its stylesheet and pictures', async ({ page }) => {
    const failed: string[] = [];
    page.on('response', (r) => {
      if (r.status() >= 400) failed.push(r.url());
    });
    await openPage(page, '/a/b/');
    await expect(page.locator('.toolbar')).toBeVisible();
    expect((await page.locator('.toolbar').boundingBox())!.height).toBe(52);
    // No file was asked for below /a/, where the host answers every name with the entry page.
    const underA = await page.evaluate(() =>
      performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname).filter((p) => p.startsWith('/a/')),
    );
    expect(underA).toEqual([]);
    expect(failed).toEqual([]);
  });

  test('/a/b/ with a share link shows the shared drawing', async ({ page }) => {
    await openPage(page, '/a/b/' + fragment({ v: 1, scene: sceneOf('s1', 's2'), readonly: true }));
    await expect(status(page, 'count')).toHaveText('2 els');
    await expect(page.getByText('Read-only — viewing a shared plotch')).toBeVisible();
  });
});
