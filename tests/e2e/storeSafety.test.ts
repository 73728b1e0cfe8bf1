// Stored scenes survive failed loads, refused writes, a second page on the same storage
// and damaged records; nothing stored or shared can blank or break the page.
import { expect, test, type Page } from '@playwright/test';
import { createGzip } from 'node:zlib';
import { drawRect, openPage, reloadPage, sceneOf, sceneRecord, seed, status, storedJSON, type Rec } from './support';

test.describe.configure({ timeout: 90_000 });

const SCENES = 'quarnplotch:scenes';
const ACTIVE = 'quarnplotch:activeScene';
const storedList = (page: Page) => storedJSON(page, SCENES) as Promise<Rec[]>;
const objectsOf = (list: Rec[], id: string) =>
  ((list.find((r) => r.id === id)?.scene as { objects: Rec[] } | undefined)?.objects ?? []);

/** The 30 s autosave, run at once instead of waiting for the page's interval. */
const autosaveTick = (page: Page) =>
  page.evaluate(() => (window.__plotch!.scenes as { autosaveTick(): void }).autosaveTick());

/** Makes the page's writes of the scene list throw, as a full storage does, until `__restoreWrites()`. */
const refuseWrites = (page: Page) =>
  page.evaluate((key) => {
    const set = Storage.prototype.setItem;
    (window as unknown as Rec).__restoreWrites = () => { Storage.prototype.setItem = set; };
    Storage.prototype.setItem = function (k: string, v: string) {
      if (k === key) throw new DOMException('full', 'QuotaExceededError');
      set.call(this, k, v);
    };
  }, SCENES);

/** Makes the engine's next scene load empty the canvas and then reject, as a load failing half-way does. */
const failNextLoad = (page: Page) =>
  page.evaluate(() => {
    const e = window.__plotch!.engine;
    const load = e.loadSceneJSON;
    e.loadSceneJSON = async () => {
      e.loadSceneJSON = load;
      e.canvas.remove(...e.canvas.getObjects());
      throw new Error('load failed');
    };
  });

/** From now on, keeps the text of every message the page shows, for `toastsShown`. */
const keepToasts = (page: Page) =>
  page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as Rec).__toastsShown = seen;
    new MutationObserver(() => {
      for (const t of document.querySelectorAll('.toast')) if (!seen.includes(t.textContent ?? '')) seen.push(t.textContent ?? '');
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
const toastsShown = (page: Page) => page.evaluate(() => (window as unknown as Rec).__toastsShown as string[]);

async function importFile(page: Page, trigger: () => Promise<void>, doc: unknown) {
  const chooser = page.waitForEvent('filechooser');
  await trigger();
  await (await chooser).setFiles({ name: 'doc.quarnplotch', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(doc)) });
}

test('a failed import leaves the open scene on the canvas and in storage, and home can go back', async ({ page }) => {
  await seed(page, { [SCENES]: JSON.stringify([sceneRecord('aaaaaaaaaa', 'Open', 9, 'a', 'b', 'c')]), [ACTIVE]: 'aaaaaaaaaa' });
  await openPage(page);
  await expect(status(page, 'count')).toHaveText('3 els');
  await page.locator('[title="Home — all scenes"]').click();
  await expect(page.getByText('← Back to canvas')).toBeVisible();
  await failNextLoad(page);
  await importFile(page, () => page.getByText('Import .quarnplotch file').click(), { name: 'Big', scene: sceneOf('x', 'y') });
  await expect(page.getByText('Could not import — not a valid Quarn Plotch file')).toBeVisible();
  await expect(page.getByText('← Back to canvas')).toBeVisible();
  await page.getByText('← Back to canvas').click();
  await expect(status(page, 'count')).toHaveText('3 els');
  await autosaveTick(page);
  const list = await storedList(page);
  expect(list.map((r) => r.name)).toEqual(['Open']);
  expect(objectsOf(list, 'aaaaaaaaaa')).toHaveLength(3);
});

test('two pages editing two scenes keep both drawings, and a scene made in one survives the other', async ({ context }) => {
  const a = await context.newPage();
  await seed(a, { [SCENES]: JSON.stringify([sceneRecord('oneoneone1', 'One', 9), sceneRecord('twotwotwo2', 'Two', 8)]), [ACTIVE]: 'oneoneone1' });
  await openPage(a);
  await expect(status(a, 'count')).toHaveText('0 els');
  await a.evaluate((k) => localStorage.setItem(k, 'twotwotwo2'), ACTIVE);
  const b = await context.newPage();
  await openPage(b);
  await expect(status(b, 'count')).toHaveText('0 els');
  expect(await b.evaluate(() => window.__plotch!.engine && (window.__plotch!.scenes as { currentId: string }).currentId)).toBe('twotwotwo2');

  await drawRect(a, 400, 300);
  await expect(status(a, 'save')).toHaveText('SAVED');
  await drawRect(b, 500, 350);
  await expect(status(b, 'save')).toHaveText('SAVED');
  let list = await storedList(b);
  expect([objectsOf(list, 'oneoneone1').length, objectsOf(list, 'twotwotwo2').length]).toEqual([1, 1]);

  await a.locator('[title="Scenes"]').click();
  await a.locator('[title="New scene"]').click();
  await expect(a.getByText('New scene', { exact: true })).toBeVisible();
  const made = await a.evaluate(() => (window.__plotch!.scenes as { currentId: string }).currentId);
  await drawRect(b, 700, 350);
  await expect(status(b, 'save')).toHaveText('SAVED');
  list = await storedList(b);
  expect(list.map((r) => r.id).sort()).toEqual([made, 'oneoneone1', 'twotwotwo2'].sort());
  expect(objectsOf(list, 'twotwotwo2')).toHaveLength(2);
  // The other page's list follows without a reload.
  await b.locator('[title="Home — all scenes"]').click();
  await expect(b.getByText('Untitled scene 3')).toBeVisible();
});

test('two pages drawing in turn on one scene keep every rectangle', async ({ context }) => {
  test.setTimeout(150_000);
  const a = await context.newPage();
  await seed(a, { [SCENES]: JSON.stringify([sceneRecord('oneoneone1', 'One', 9)]), [ACTIVE]: 'oneoneone1' });
  await openPage(a);
  const b = await context.newPage();
  await openPage(b);
  const pages = [a, b];
  for (let i = 0; i < 20; i++) {
    const page = pages[i % 2];
    // Each page, taken up again, shows the other's rectangles before its own next one.
    await page.bringToFront();
    await expect(status(page, 'count')).toHaveText(i === 1 ? '1 el' : `${i} els`);
    await drawRect(page, 200 + (i % 5) * 150, 150 + Math.floor(i / 5) * 120, 100, 70);
    await expect(status(page, 'save')).toHaveText('SAVED');
    // Shown as the save is written, and for 2.6 s.
    await expect(page.getByText('This scene was changed in another window')).toHaveCount(0);
  }
  expect(objectsOf(await storedList(a), 'oneoneone1')).toHaveLength(20);
  for (const page of pages) {
    await reloadPage(page);
    await expect(status(page, 'count')).toHaveText('20 els');
  }
});

test('on one scene changed in two pages at once one save wins, one page is told, both show what is stored', async ({ context }) => {
  await context.clock.install();
  const a = await context.newPage();
  await seed(a, { [SCENES]: JSON.stringify([sceneRecord('oneoneone1', 'One', 9), sceneRecord('twotwotwo2', 'Two', 8, 't')]), [ACTIVE]: 'oneoneone1' });
  await openPage(a);
  const b = await context.newPage();
  await openPage(b);
  // Held time: neither page saves before both have drawn.
  await context.clock.pauseAt(Date.now() + 1000);
  await drawRect(a, 400, 300);
  await drawRect(b, 600, 300);
  await context.clock.runFor(2000);
  for (const page of [a, b]) await expect(status(page, 'save')).toHaveText('SAVED');
  // The later page may write before it has heard of the earlier one's save, or after: either way
  // one page is told, the page that replaced the other's save or the page whose save was replaced.
  const told = (page: Page) => page.getByText('This scene was changed in another window').count();
  await expect.poll(async () => [await told(a), await told(b)].sort()).toEqual([0, 1]);
  const lefts = (page: Page) => page.evaluate(() => window.__plotch!.engine.toSceneJSON().objects.map((o) => o.left));
  const shown = async () => {
    const kept = objectsOf(await storedList(a), 'oneoneone1').map((o) => o.left);
    return { a: await lefts(a), b: await lefts(b), kept };
  };
  await expect.poll(async () => {
    const { a: inA, b: inB, kept } = await shown();
    return kept.length === 1 && JSON.stringify(inA) === JSON.stringify(kept) && JSON.stringify(inB) === JSON.stringify(kept);
  }).toBe(true);
  for (const page of [a, b]) await expect(status(page, 'save')).toHaveText('SAVED');
  expect(objectsOf(await storedList(a), 'twotwotwo2')).toHaveLength(1);
});

test('an edit whose save was refused for room outlives the other page\'s save of the scene and is stored over it, with word', async ({ context }) => {
  const a = await context.newPage();
  await seed(a, { [SCENES]: JSON.stringify([sceneRecord('oneoneone1', 'One', 9)]), [ACTIVE]: 'oneoneone1' });
  await openPage(a);
  const b = await context.newPage();
  await openPage(b);
  await refuseWrites(a);
  await a.bringToFront();
  await drawRect(a, 400, 300);
  await expect(a.getByText('Could not save — export to be safe.')).toBeVisible();
  await b.bringToFront();
  await drawRect(b, 700, 300);
  await expect(status(b, 'save')).toHaveText('SAVED');
  await a.bringToFront();
  // The refused edit is still on the canvas, still unsaved: the other page's scene does not replace it.
  await expect(status(a, 'save')).toHaveText('SAVING...');
  const mine = await a.evaluate(() => window.__plotch!.engine.toSceneJSON().objects.map((o) => o.left));
  expect(mine).toHaveLength(1);
  await a.evaluate(() => ((window as unknown as Rec).__restoreWrites as () => void)());
  await autosaveTick(a);
  await expect(status(a, 'save')).toHaveText('SAVED');
  await expect(a.getByText('This scene was changed in another window')).toBeVisible();
  expect(objectsOf(await storedList(b), 'oneoneone1').map((o) => o.left)).toEqual(mine);
});

test('a page alone whose save found storage full, then left the scene and came back, saves once there is room and is told of no other window', async ({ page }) => {
  await seed(page, {
    [SCENES]: JSON.stringify([sceneRecord('oneoneone1', 'One', 9), sceneRecord('twotwotwo2', 'Two', 8)]), [ACTIVE]: 'oneoneone1',
  });
  await openPage(page);
  await keepToasts(page);
  // Other keys take all the room there is.
  await page.evaluate(() => {
    for (let i = 0, size = 1 << 20; size >= 64; i++) {
      try { localStorage.setItem(`filler-${i}`, 'x'.repeat(size)); } catch { size >>= 1; }
    }
  });
  await drawRect(page, 400, 300);
  await expect(page.getByText('Could not save — export to be safe.')).toBeVisible();
  const switchTo = (id: string) => page.evaluate((to) => (window.__plotch!.scenes as { switchScene(id: string): Promise<void> }).switchScene(to), id);
  await switchTo('twotwotwo2');
  await switchTo('oneoneone1');
  await page.evaluate(() => {
    for (const key of Object.keys(localStorage)) if (key.startsWith('filler-')) localStorage.removeItem(key);
  });
  await drawRect(page, 700, 300);
  await expect(status(page, 'save')).toHaveText('SAVED');
  await autosaveTick(page);
  expect(objectsOf(await storedList(page), 'oneoneone1')).toHaveLength(2);
  // A message may be gone again by now: every one shown is kept.
  expect(await toastsShown(page)).toEqual(['Could not save — export to be safe.']);
});

test('a refused write stays unsaved and is written again; SAVED shows only after success', async ({ page }) => {
  await page.clock.install();
  await seed(page, { [SCENES]: JSON.stringify([sceneRecord('aaaaaaaaaa', 'A', 9)]), [ACTIVE]: 'aaaaaaaaaa' });
  await openPage(page);
  await expect(status(page, 'count')).toHaveText('0 els');
  await refuseWrites(page);
  await page.locator('[title="Home — all scenes"]').click();
  await importFile(page, () => page.getByText('Import .quarnplotch file').click(), { name: 'Imported', scene: sceneOf('i1', 'i2') });
  await expect(page.getByText('Could not save — export to be safe.')).toBeVisible();
  await expect(status(page, 'count')).toHaveText('2 els');
  // Past the save delay on the page's own clock, so its timed save has surely run.
  await page.clock.runFor(1200);
  await expect(status(page, 'save')).toHaveText('SAVING...');
  expect((await storedList(page)).map((r) => r.name)).toEqual(['A']);
  await page.evaluate(() => ((window as unknown as Rec).__restoreWrites as () => void)());
  await autosaveTick(page);
  await expect(status(page, 'save')).toHaveText('SAVED');
  const list = await storedList(page);
  expect(list.map((r) => r.name)).toEqual(['Imported', 'A']);
  await page.reload();
  await page.waitForFunction(() => !!window.__plotch?.engine);
  await expect(status(page, 'count')).toHaveText('2 els');
});

test('a stored name that is no text neither blanks nor breaks the page', async ({ page }) => {
  await seed(page, { [SCENES]: JSON.stringify([{ ...sceneRecord('aaaaaaaaaa', 'x', 9), name: { bad: true } }]), [ACTIVE]: 'aaaaaaaaaa' });
  await openPage(page);
  await drawRect(page, 400, 300);
  await expect(status(page, 'save')).toHaveText('SAVED');
  const [r] = await storedList(page);
  expect(r.name).toBe('Untitled scene');
  expect(String(r.thumb)).toMatch(/^data:image\/png;base64,./);
  await page.locator('[title="Home — all scenes"]').click();
  await expect(page.locator('.home-overlay').getByText('Untitled scene')).toBeVisible();
});

test('a render error shows a message with Reload and leaves storage alone', async ({ page }) => {
  await page.clock.install();
  await seed(page, { [SCENES]: JSON.stringify([sceneRecord('aaaaaaaaaa', 'Kept', 9, 'a')]), [ACTIVE]: 'aaaaaaaaaa' });
  await openPage(page);
  await expect(status(page, 'count')).toHaveText('1 el');
  const before = await page.evaluate((k) => localStorage.getItem(k), SCENES);
  // A scene summary that React cannot render, slipped past every check.
  await page.evaluate(() => {
    const s = window.__plotch!.scenes as { setHomeOpen(o: boolean): void; getView(): { scenes: Rec[] } };
    (s.getView().scenes[0] as Rec).name = { not: 'text' };
    s.setHomeOpen(true);
  });
  await expect(page.getByRole('button', { name: 'Reload' })).toBeVisible();
  await page.clock.runFor(1000);
  expect(await page.evaluate((k) => localStorage.getItem(k), SCENES)).toBe(before);
  await page.getByRole('button', { name: 'Reload' }).click();
  await page.waitForFunction(() => !!window.__plotch?.engine);
  await expect(status(page, 'count')).toHaveText('1 el');
});

test('a bad gradient and stored colours that are addresses neither break drawing nor fetch anything', async ({ page }) => {
  const gradientRect = {
    ...sceneOf('g').objects[0], fill: { type: 'linear', coords: { x1: 0, y1: 0, x2: 80, y2: 0 }, colorStops: [{ offset: 0, color: 'nope' }, { offset: 7, color: '#ff0000' }] },
  };
  const record = { ...sceneRecord('aaaaaaaaaa', 'G', 9), scene: { ...sceneOf(), objects: [gradientRect, sceneOf('a', 'b').objects[1]] } };
  await seed(page, {
    [SCENES]: JSON.stringify([record]), [ACTIVE]: 'aaaaaaaaaa',
    'quarnplotch:prefs': JSON.stringify({ recentColors: ['url(/fetched-recent.png)'], toolPrefs: { rect: { stroke: 'url(/fetched-stroke.png)' } } }),
  });
  const fetched: string[] = [];
  page.on('request', (r) => { if (r.url().includes('fetched-')) fetched.push(r.url()); });
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openPage(page);
  await expect(status(page, 'count')).toHaveText('2 els');
  await drawRect(page, 500, 400);
  await expect(status(page, 'count')).toHaveText('3 els');
  await expect(status(page, 'save')).toHaveText('SAVED');
  const [r] = await storedList(page);
  expect(String(r.thumb)).toMatch(/^data:image\/png;base64,./);
  expect(objectsOf([r], 'aaaaaaaaaa')[0].fill).toMatchObject({ colorStops: [{ offset: 1, color: '#ff0000' }] });
  // The drawn rectangle's style shows in the panel, with the remembered colours.
  await page.keyboard.press('v');
  await page.mouse.click(560, 440);
  await page.waitForTimeout(500);
  expect(fetched).toEqual([]);
  expect(errors).toEqual([]);
});

/** A gzip stream of 1 GiB of one byte: about 1 MB packed. */
async function gzipBomb(byte: number): Promise<Buffer> {
  const gz = createGzip({ level: 9 });
  const parts: Buffer[] = [];
  gz.on('data', (d: Buffer) => parts.push(d));
  const done = new Promise((r) => gz.on('end', r));
  const zeros = Buffer.alloc(16 << 20, byte);
  for (let i = 0; i < 64; i++) gz.write(zeros);
  gz.end();
  await done;
  return Buffer.concat(parts);
}

/** Milliseconds from the engine's creation to the first scene on the canvas, taken in the page. */
const startupTime = (page: Page) =>
  page.addInitScript(() => {
    let made = 0;
    let plotch: unknown;
    Object.defineProperty(window, '__plotch', {
      configurable: true,
      get: () => plotch,
      set: (v) => { plotch = v; made ||= performance.now(); },
    });
    const seen = () => {
      const count = document.querySelector('[data-status="count"]');
      if (made && count?.textContent === '1 el') {
        (window as unknown as Rec).__startupMs = performance.now() - made;
        return;
      }
      requestAnimationFrame(seen);
    };
    requestAnimationFrame(seen);
  });

test('links that unpack to 1 GiB are refused and the editor starts as without them', async ({ page }) => {
  test.setTimeout(240_000);
  const linkOf = async (byte: number) => '/#plotch=' + encodeURIComponent((await gzipBomb(byte)).toString('base64'));
  // Zeros are refused at the first byte; spaces could begin JSON text and run into the size limit.
  const links = { none: '/', zeros: await linkOf(0), spaces: await linkOf(0x20) };
  await seed(page, { [SCENES]: JSON.stringify([sceneRecord('aaaaaaaaaa', 'Mine', 9, 'a')]), [ACTIVE]: 'aaaaaaaaaa' });
  await startupTime(page);
  const times: Record<string, number[]> = { none: [], zeros: [], spaces: [] };
  // The plain start runs first, so no link's figure pays the browser's cold start.
  for (let round = 0; round < 2; round++) {
    for (const kind of ['none', 'zeros', 'spaces'] as const) {
      // A change of the fragment alone would not load the page again.
      await page.goto('about:blank');
      await openPage(page, links[kind]);
      await expect(status(page, 'count')).toHaveText('1 el');
      const ms = await page.waitForFunction(() => (window as unknown as Rec).__startupMs);
      times[kind].push(Math.round((await ms.jsonValue()) as number));
    }
  }
  console.log(`[bench] mount to first scene (ms, two runs): no link ${times.none}; 1 GiB of zeros ${times.zeros}; 1 GiB of spaces ${times.spaces}`);
  expect((await storedList(page)).map((r) => r.name)).toEqual(['Mine']);
});

test('an unreadable scene list is kept under its own key and the user is told once', async ({ page }) => {
  await seed(page, { [SCENES]: '[{"id":"aaaaaaaaaa","name":' });
  await openPage(page);
  await expect(page.getByText('Some stored scenes could not be read; a copy was kept')).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem('quarnplotch:scenes.unreadable'))).toBe('[{"id":"aaaaaaaaaa","name":');
  // The notice comes as the page mounts, before it marks its start-up done.
  await reloadPage(page);
  await expect(page.getByText('Some stored scenes could not be read; a copy was kept')).toHaveCount(0);
});
