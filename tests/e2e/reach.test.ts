// Nothing typed is lost and every floating control is in reach, at the window sizes people use.
import { expect, test, type Page } from '@playwright/test';
import {
  dragPage, objects, openEmptyScene, openPage, reachability, sceneOf, sceneRecord, seed, shareFragment, status, storeKeys,
  type Reach,
} from './support';

type Box = { left: number; top: number; right: number; bottom: number };

const overlap = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const boxOf = (r: { x: number; y: number; width: number; height: number }): Box =>
  ({ left: r.x, top: r.y, right: r.x + r.width, bottom: r.y + r.height });

async function openAt(page: Page, width: number, height: number) {
  await page.setViewportSize({ width, height });
  await openEmptyScene(page, 'reachscene', 'Reach');
}

const panel = (page: Page) => page.locator('.properties-panel-float');

/** Picks a tool with its toolbar button (a key sequence such as T then X has a time limit a busy machine may miss). */
async function pickTool(page: Page, tool: string) {
  await page.locator(`.toolbar [data-tool="${tool}"]`).click();
  await expect(status(page, 'tool')).toHaveText(tool);
}

/** The selection's window rectangle, as the engine reports it to the panel. */
const selectionBox = (page: Page) => page.evaluate(() => window.__plotch!.engine.selectionScreenBounds()!);

/** Draws a rectangle between two window points and selects it. */
async function drawSelectedRect(page: Page, from: { x: number; y: number }, to: { x: number; y: number }) {
  await pickTool(page, 'rect');
  await dragPage(page, from, to, 4);
  await pickTool(page, 'select');
  await page.evaluate(() => {
    const c = window.__plotch!.engine.canvas;
    const all = c.getObjects();
    c.setActiveObject(all[all.length - 1]);
    c.requestRenderAll();
  });
  await expect(panel(page)).toHaveClass(/visible/);
}

const notReached = (all: Reach[]) => all.filter((r) => !r.inside || !r.hits);

test.describe('a text placed near the right edge keeps what is typed', () => {
  for (const [w, h] of [[1920, 1080], [1280, 800]] as const) {
    for (const fromRight of [120, 175, 230]) {
      test(`at ${w} × ${h}, ${fromRight} px from the right edge`, async ({ page }) => {
        await openAt(page, w, h);
        await pickTool(page, 'text');
        await page.mouse.click(w - fromRight, 400);
        await expect(panel(page)).toHaveClass(/visible/);
        expect(await page.evaluate(() => document.activeElement?.tagName)).toBe('TEXTAREA');
        await page.keyboard.type('Hi Plotch');
        // The panel stands clear of the text it edits, also once the text has grown.
        await expect.poll(async () => overlap(boxOf((await panel(page).boundingBox())!), await selectionBox(page))).toBe(false);
        await page.keyboard.press('Escape');
        const texts = (await objects(page)).filter((o) => o.qpKind === 'text').map((o) => o.text);
        expect(texts).toEqual(['Hi Plotch']);
        await expect(status(page, 'tool')).toHaveText('text');
      });
    }
  }

  test('a click on a panel button while typing leaves the keys with the text', async ({ page }) => {
    await openAt(page, 1280, 800);
    await pickTool(page, 'text');
    await page.mouse.click(500, 400);
    await page.keyboard.type('Hi');
    await panel(page).getByRole('button', { name: 'L', exact: true }).click();
    await page.keyboard.type(' there');
    await page.keyboard.press('Escape');
    const texts = (await objects(page)).filter((o) => o.qpKind === 'text');
    expect(texts.map((o) => [o.text, o.fontSize])).toEqual([['Hi there', 33]]);
  });
});

test.describe('every control of a tool strip lies inside the window and takes its click', () => {
  const tools = ['text', 'rect', 'arrow', 'line', 'pencil'];
  for (const [w, h] of [[1024, 768], [900, 600]] as const) {
    test(`at ${w} × ${h}`, async ({ page }) => {
      await openAt(page, w, h);
      for (const tool of tools) {
        await pickTool(page, tool);
        const strip = page.locator('.tool-strip');
        await expect(strip).toHaveClass(/visible/);
        const controls = await reachability(strip.locator('button, input'));
        expect(controls.length).toBeGreaterThan(6);
        expect({ tool, off: notReached(controls) }).toEqual({ tool, off: [] });
        // Under the toolbar, never over it.
        expect((await strip.boundingBox())!.y).toBeGreaterThanOrEqual(52);
      }
    });
  }
});

test.describe('the colour popover lies inside the window', () => {
  for (const [w, h] of [[1920, 1080], [900, 600]] as const) {
    for (const side of ['right', 'left'] as const) {
      test(`at ${w} × ${h}, with a selection at the ${side} edge`, async ({ page }) => {
        await openAt(page, w, h);
        const x = side === 'right' ? w - 130 : 80;
        await drawSelectedRect(page, { x, y: 250 }, { x: x + 110, y: 420 });
        const row = panel(page).locator('.dropdown-row').first();
        await row.getByRole('button').click();
        const pop = page.locator('.dropdown-popover');
        await expect(pop.locator('.swatch')).toHaveCount(14);
        expect(notReached(await reachability(pop.locator('button, input')))).toEqual([]);
        // The picker fits its row: the popover is as wide as the row it drops from.
        expect(Math.round((await pop.boundingBox())!.width)).toBe(Math.round((await row.boundingBox())!.width));
        // A pick from the far end of the rows reaches the selection.
        await pop.locator('.swatch[title="#eab308"]').first().click();
        expect((await objects(page)).map((o) => o.stroke)).toEqual(['#eab308']);
      });
    }
  }

  test('from the text strip at 900 × 600', async ({ page }) => {
    await openAt(page, 900, 600);
    await pickTool(page, 'text');
    await page.locator('.tool-strip .dropdown-row').first().getByRole('button').click();
    expect(notReached(await reachability(page.locator('.dropdown-popover').locator('button, input')))).toEqual([]);
  });
});

test.describe('the properties panel leaves the status bar in view', () => {
  for (const [w, h] of [[1280, 800], [900, 600]] as const) {
    test(`at ${w} × ${h}, with a selection taller than the window`, async ({ page }) => {
      await openAt(page, w, h);
      await drawSelectedRect(page, { x: 300, y: 300 }, { x: 420, y: h - 40 });
      await page.evaluate(() => {
        const e = window.__plotch!.engine;
        const r = e.getSelection()[0];
        r.set({ height: 4000 });
        r.setCoords();
        e.commit();
      });
      const bar = (await page.locator('.status-bar').boundingBox())!;
      await expect.poll(async () => boxOf((await panel(page).boundingBox())!).bottom).toBeLessThanOrEqual(bar.y);
      const readouts = await reachability(page.locator('[data-status="zoom"], [data-status="count"], [data-status="save"]'));
      expect(readouts).toHaveLength(3);
      expect(notReached(readouts)).toEqual([]);
    });
  }
});

test('the read-only view shows no tool strip, and its hint says a drag pans', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await openPage(page, '/' + shareFragment({ v: 1, scene: sceneOf('s1', 's2'), readonly: true }));
  await expect(page.getByText('Read-only — viewing a shared plotch')).toBeVisible();
  for (const tool of ['rect', 'text', 'pencil']) {
    await pickTool(page, tool);
    await expect(status(page, 'hint')).toHaveText('Drag to pan · scroll to zoom');
    await expect(page.locator('.tool-strip')).toHaveCount(0);
  }
});

test('at 1280 px the two outward links show icons of their own', async ({ page }) => {
  await openAt(page, 1280, 800);
  const links = page.locator('[data-control="download"], [data-control="quarn2d"]');
  await expect(links).toHaveCount(2);
  await expect(links.first()).toHaveAttribute('data-compact', '1');
  const icons = await links.evaluateAll((els) => els.map((el) => el.querySelector('svg')!.innerHTML));
  expect(icons[0]).not.toBe(icons[1]);
});

test('the scenes panel keeps the end of each name in view, the whole name in its tooltip', async ({ page }) => {
  const names = ['Untitled scene 1', 'Untitled scene 2', 'Untitled scene 3', 'Quarterly planning board, second draft'];
  const records = names.map((n, i) => sceneRecord(`scene${i}xxxx`.slice(0, 10), n, 10 - i));
  await seed(page, { [storeKeys.scenes]: JSON.stringify(records), [storeKeys.active]: records[0].id });
  await page.setViewportSize({ width: 1280, height: 800 });
  await openPage(page);
  await page.locator('.scene-toggle').click();
  const rows = await page.locator('.scene-row .scene-name').evaluateAll((els) => els.map((el) => {
    const box = el.getBoundingClientRect();
    const tail = el.querySelector('.scene-name-tail')!;
    const end = tail.getBoundingClientRect();
    return { title: el.getAttribute('title'), tail: tail.textContent, shown: end.left >= box.left && end.right <= box.right + 0.5 };
  }));
  expect(rows).toEqual(names.map((n) => ({ title: n, tail: n.slice(n.lastIndexOf(' ')), shown: true })));
  // The long name is cut: its head gives way with an ellipsis.
  const head = page.locator('.scene-row .scene-name-head').last();
  expect(await head.evaluate((el) => el.scrollWidth > el.clientWidth)).toBe(true);
});

test.describe('the shortcut help shows when more rows follow', () => {
  for (const [w, h, fades] of [[1920, 1080, false], [1280, 800, true], [900, 600, true]] as const) {
    test(`at ${w} × ${h}`, async ({ page }) => {
      await openAt(page, w, h);
      await page.keyboard.press('?');
      const body = page.locator('.help-body');
      await expect(body).toBeVisible();
      const mask = () => body.evaluate((el) => getComputedStyle(el).maskImage);
      if (!fades) {
        expect(await mask()).toBe('none');
        return;
      }
      expect(await mask()).toContain('linear-gradient');
      await body.evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
      await expect.poll(mask).toBe('none');
      await body.evaluate((el) => el.scrollTo({ top: 0 }));
      await expect.poll(mask).toContain('linear-gradient');
    });
  }
});
