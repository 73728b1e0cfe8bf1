import { expect, test } from '@playwright/test';
import { drawRect, openPage as open, sceneRecord, seed, status, stored } from './support';

// The whole page loads for every case; a busy machine needs more than the default.
test.describe.configure({ timeout: 90_000 });

const K = {
  scenes: 'quarnplotch:scenes',
  active: 'quarnplotch:activeScene',
  legacy: 'quarnplotch:plotches',
  legacyBackup: 'quarnplotch:plotches.bak',
  unreadable: 'quarnplotch:scenes.unreadable',
};

test('an empty store opens the home screen and writes no scene', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.clock.install();
  await open(page);
  await expect(page.getByRole('button', { name: 'New Scene' }).first()).toBeVisible();
  // Past the save delay and the 30 s autosave tick.
  await page.clock.runFor(31_000);
  expect(await page.evaluate(() => Object.keys(localStorage).filter((k) => k !== 'quarnplotch:prefs'))).toEqual([]);
  expect(errors).toEqual([]);
});

test('three quick edits 300 ms apart give one write, 800 ms after the last', async ({ page }) => {
  await page.clock.install();
  await seed(page, { [K.scenes]: JSON.stringify([sceneRecord('aaaaaaaaaa', 'A', 5, 'r1')]) });
  await page.addInitScript((key) => {
    const w = window as unknown as { __writes: number };
    w.__writes = 0;
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k: string, v: string) {
      if (k === key) w.__writes++;
      return set.call(this, k, v);
    };
  }, K.scenes);
  await open(page);
  await expect(status(page, 'count')).toHaveText('1 el');
  // From here on the page's time moves only when the test moves it.
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  const writes = () => page.evaluate(() => (window as unknown as { __writes: number }).__writes);
  const before = await writes();
  const zoom = (z: number) => page.evaluate((v) => window.__plotch!.engine.setZoom(v), z);
  await zoom(1.2);
  await page.clock.runFor(300);
  await zoom(1.4);
  await page.clock.runFor(300);
  await zoom(1.6);
  await expect(status(page, 'save')).toHaveText('SAVING...');
  await page.clock.runFor(799);
  expect(await writes()).toBe(before);
  // The record is built as the delay ends, and written in the task after.
  await page.clock.runFor(1);
  await page.clock.runFor(1);
  expect(await writes()).toBe(before + 1);
  await expect(status(page, 'save')).toHaveText('SAVED');
  // Nothing else is waiting to write the same change.
  await page.clock.runFor(5000);
  expect(await writes()).toBe(before + 1);
});

test('a legacy document is migrated once, with its backup and one console line', async ({ page }) => {
  const legacy = JSON.stringify({ ...sceneRecord('legacy0001', 'Plotch', 5, 'r1', 'r2'), background: 'dark' });
  await seed(page, { [K.legacy]: legacy });
  const lines: string[] = [];
  page.on('console', (m) => lines.push(m.text()));
  await open(page);
  await expect(status(page, 'count')).toHaveText('2 els');
  const list = JSON.parse((await stored(page, K.scenes))!);
  expect(list.map((r: { name: string; background: string }) => [r.name, r.background])).toEqual([['Untitled scene', 'quarn']]);
  expect(await stored(page, K.legacyBackup)).toBe(legacy);
  expect(await stored(page, K.legacy)).toBeNull();
  expect(await stored(page, K.active)).toBe('legacy0001');
  expect(lines.filter((l) => l.includes('migrated legacy'))).toEqual(['[quarnplotch] migrated legacy plotch → scenes[] (backup kept)']);
});

test('an unknown active id opens the first scene and becomes its id', async ({ page }) => {
  await seed(page, {
    [K.scenes]: JSON.stringify([sceneRecord('first00001', 'First', 9, 'a', 'b'), sceneRecord('second0001', 'Second', 5, 'c')]),
    [K.active]: 'nosuchid00',
  });
  await open(page);
  await expect(status(page, 'count')).toHaveText('2 els');
  expect(await stored(page, K.active)).toBe('first00001');
});

test('an unreadable stored list survives under a backup key after new saves', async ({ page }) => {
  const damaged = '[{"id":"x", "name": "half written';
  await seed(page, { [K.scenes]: damaged });
  await open(page);
  await page.getByRole('button', { name: 'New Scene' }).first().click();
  await drawRect(page, 400, 300);
  await expect(status(page, 'save')).toHaveText('SAVED', { timeout: 3000 });
  expect(JSON.parse((await stored(page, K.scenes))!)).toHaveLength(1);
  expect(await stored(page, K.unreadable)).toBe(damaged);
});

test('a failed write is never shown as saved and is reported', async ({ page }) => {
  await seed(page, { [K.scenes]: JSON.stringify([sceneRecord('aaaaaaaaaa', 'A', 5)]) });
  await open(page);
  await expect(status(page, 'count')).toHaveText('0 els');
  await page.evaluate((key) => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k: string, v: string) {
      if (k === key) throw new DOMException('full', 'QuotaExceededError');
      return set.call(this, k, v);
    };
  }, K.scenes);
  await drawRect(page, 400, 300);
  await expect(page.getByText('Could not save — export to be safe.')).toBeVisible({ timeout: 5000 });
  await expect(status(page, 'save')).toHaveText('SAVING...');
});
