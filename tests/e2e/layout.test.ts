// Every toolbar control stays reachable on common window sizes, also under an open properties panel.
import { expect, test, type Page } from '@playwright/test';
import { openPage, reachability, sceneRecord, seedScene, storedRect } from './support';

const rightControls = ['grid', 'snap', 'background', 'undo', 'redo', 'clear', 'theme', 'share', 'download', 'quarn2d', 'export'];

/** A scene whose one rectangle sits at the very top of the view, so the panel opens level with the toolbar. */
async function openNearTop(page: Page) {
  const rect = { ...storedRect('top1', 300), top: -20 };
  const record = sceneRecord('lay', 'Layout', 1);
  const nearTop = { ...record, scene: { ...record.scene, objects: [rect] } };
  await seedScene(page, nearTop);
  await openPage(page);
  await expect.poll(() => page.evaluate(() => window.__plotch!.engine.count())).toBe(1);
}

/** Whether the element is inside the window and the one hit at its centre. */
async function reachable(page: Page, selector: string) {
  const [{ inside, hits }] = await reachability(page.locator(selector).first());
  return { inside, hits };
}

async function checkToolbar(page: Page) {
  const bar = (await page.locator('.toolbar').boundingBox())!;
  expect(bar.height).toBe(52);
  const tools = await page.locator('.toolbar [data-tool]').evaluateAll((els) => els.map((e) => e.getAttribute('data-tool')!));
  expect(tools).toHaveLength(15);
  for (const sel of [...tools.map((t) => `[data-tool="${t}"]`), '.toolbar [title="Home — all scenes"]']) {
    expect({ sel, ...(await reachable(page, sel)) }).toEqual({ sel, inside: true, hits: true });
  }
  const inBar: string[] = [];
  for (const id of rightControls) {
    if ((await page.locator(`.toolbar [data-control="${id}"]`).count()) === 0) continue;
    inBar.push(id);
    expect({ id, ...(await reachable(page, `.toolbar [data-control="${id}"]`)) }).toEqual({ id, inside: true, hits: true });
    // One line: every control sits inside the bar's height.
    const box = (await page.locator(`.toolbar [data-control="${id}"]`).boundingBox())!;
    expect(box.y + box.height).toBeLessThanOrEqual(bar.y + bar.height);
  }
  expect(inBar).toContain('export');
  const moved = rightControls.filter((id) => !inBar.includes(id));
  if (moved.length === 0) {
    await expect(page.locator('[data-control="more"]')).toHaveCount(0);
    return moved;
  }
  expect({ more: await reachable(page, '[data-control="more"]') }).toEqual({ more: { inside: true, hits: true } });
  // What moved is the run at the right end, just before Export.
  expect(moved).toEqual(rightControls.slice(rightControls.length - 1 - moved.length, -1));
  await page.locator('[data-control="more"]').click();
  const entries = await page.locator('[data-more-item]').evaluateAll((els) => els.map((e) => e.getAttribute('data-more-item')));
  expect(entries).toEqual(moved);
  for (const id of moved) {
    expect({ id, ...(await reachable(page, `[data-more-item="${id}"]`)) }).toEqual({ id, inside: true, hits: true });
  }
  await page.locator('[data-catcher="more"]').click({ position: { x: 5, y: 300 } });
  await expect(page.locator('[data-menu="more"]')).toHaveCount(0);
  return moved;
}

for (const [w, h] of [[1280, 800], [1024, 768], [900, 600]] as const) {
  test(`at ${w} × ${h} every toolbar control is reachable, also with the panel open near the top`, async ({ page }) => {
    await page.setViewportSize({ width: w, height: h });
    await openNearTop(page);
    const moved = await checkToolbar(page);
    if (w === 900) expect(moved).toEqual(rightControls.slice(0, -1));

    await page.evaluate(() => {
      const c = window.__plotch!.engine.canvas;
      c.setActiveObject(c.getObjects()[0]);
      c.requestRenderAll();
    });
    const panel = page.locator('.properties-panel-float');
    await expect(panel).toHaveClass(/visible/);
    const p = (await panel.boundingBox())!;
    expect(p.y).toBeGreaterThanOrEqual(52 + 16);
    expect(p.y + p.height).toBeLessThanOrEqual(h - 16 + 0.5);
    await checkToolbar(page);
  });
}

test('the overflow menu runs what it lists: the theme switch and Export', async ({ page }) => {
  await page.setViewportSize({ width: 900, height: 600 });
  await openNearTop(page);
  await page.locator('[data-control="more"]').click();
  await expect(page.locator('[data-more-item="theme"]')).toHaveText('Switch to light theme');
  await page.locator('[data-more-item="theme"]').click();
  await expect(page.locator('html')).toHaveClass(/light/);
  await expect(page.locator('[data-menu="more"]')).toHaveCount(0);
  await page.locator('[data-control="export"]').click();
  await expect(page.getByRole('dialog', { name: 'Export' })).toBeVisible();
});

/**
 * The outward link's text once the toolbar has refitted to a window `width` wide: the window
 * has that width and the toolbar reads the same after two more frames (each frame gives the
 * resize watcher and the re-render that follows it their turn); null when the link is in the menu.
 */
function settledLinkText(page: Page, width: number): Promise<string | null> {
  return page.evaluate(async (w) => {
    const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const read = () => {
      const link = document.querySelector('[data-control="quarn2d"]');
      return JSON.stringify([link ? link.textContent : null, document.querySelectorAll('[data-control]').length]);
    };
    while (innerWidth !== w) await frame();
    let last = read();
    for (;;) {
      await frame();
      await frame();
      const now = read();
      if (now === last) return JSON.parse(now)[0] as string | null;
      last = now;
    }
  }, width);
}

test('the outward links shrink to their icons before anything moves into the menu', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.setViewportSize({ width: 1440, height: 800 });
  await openNearTop(page);
  await expect(page.locator('[data-control="download"]')).toHaveText('Download the app');
  // Narrow step by step: the links go compact while every other control is still in the bar.
  let sawCompact = false;
  for (let w = 1440; w >= 900 && !sawCompact; w -= 20) {
    await page.setViewportSize({ width: w, height: 800 });
    const text = await settledLinkText(page, w);
    if (text === '') {
      sawCompact = true;
      await expect(page.locator('[data-control="more"]')).toHaveCount(0);
      await expect(page.locator('[data-control="quarn2d"]')).toHaveAttribute('title', 'Open in Quarn 2D');
      await expect(page.locator('[data-control="download"]')).toHaveAttribute('title', 'Download the desktop app');
    } else if (text === null) break;
  }
  expect(sawCompact).toBe(true);
  // Refitting on every resize settles: no layout-loop error reaches the page.
  expect(errors).toEqual([]);
});
