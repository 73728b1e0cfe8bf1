// Helpers shared by the end-to-end tests: seeding the store, opening the page, pointer input and reading the scene.
import { expect, type FileChooser, type Locator, type Page } from '@playwright/test';
import { gzipSync, strToU8 } from 'fflate';

export type Rec = Record<string, unknown>;
type Point = { x: number; y: number };

export const storeKeys = {
  scenes: 'quarnplotch:scenes',
  active: 'quarnplotch:activeScene',
  prefs: 'quarnplotch:prefs',
};

/** A stored outlined rectangle, 80 by 60 at (left, 100). */
export const storedRect = (id: string, left: number) => ({
  type: 'Rect', version: '7.3.1', originX: 'left', originY: 'top', left, top: 100, width: 80, height: 60,
  fill: 'transparent', stroke: '#f0f0f4', strokeWidth: 3, qpId: id, qpKind: 'rect',
});

/** A scene of stored rectangles side by side, one per id. */
export const sceneOf = (...ids: string[]) => ({
  version: '7.3.1', objects: ids.map((id, i) => storedRect(id, 100 + i * 120)), background: 'transparent',
});

/** A scene record as the store keeps it, holding one rectangle per id in `objects`. */
export const sceneRecord = (id: string, name: string, modified: number, ...objects: string[]) => ({
  id, name, created: 1, modified, scene: sceneOf(...objects), gridMode: 'dot', gridSize: 10, background: 'quarn', scale: null,
});

/** Puts items into storage before the first load only, so reloads see what the page wrote. */
export async function seed(page: Page, items: Record<string, string>) {
  await page.addInitScript((entries) => {
    if (sessionStorage.getItem('seeded')) return;
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    sessionStorage.setItem('seeded', '1');
  }, items);
}

/** Seeds one scene as the whole store and the active scene, so the editor opens on it. */
export function seedScene(page: Page, record: { id: string }) {
  return seed(page, { [storeKeys.scenes]: JSON.stringify([record]), [storeKeys.active]: record.id });
}

/** Waits until the engine exists and the start-up load has put the first scene or the home screen in place. */
export async function startedUp(page: Page) {
  await page.locator('#app[data-startup="done"]').waitFor({ state: 'attached' });
}

/**
 * Catches the file choosers the page opens, in order; call it before the page loads.
 * A chooser is caught only once the browser has been told to catch it, and Playwright sends
 * that word without waiting for it to land: a listener added just before a key press (which
 * makes no trip through the page first) can lose the race on a busy machine, and the chooser
 * then opens uncaught and is cancelled at once. Loading the page makes many trips after it.
 */
export function catchFileChoosers(page: Page): () => Promise<FileChooser> {
  const caught: FileChooser[] = [];
  const waiting: ((c: FileChooser) => void)[] = [];
  page.on('filechooser', (c) => {
    const take = waiting.shift();
    if (take) take(c);
    else caught.push(c);
  });
  return () => {
    const c = caught.shift();
    return c ? Promise.resolve(c) : new Promise((resolve) => waiting.push(resolve));
  };
}

/** Loads the page and waits until it has started up. */
export async function openPage(page: Page, path = '/') {
  await page.goto(path);
  await startedUp(page);
}

/** Reloads the page and waits until it has started up again. */
export async function reloadPage(page: Page) {
  await page.reload();
  await startedUp(page);
}

/** Opens the editor on one stored empty scene, so that the drawing area shows. */
export async function openEmptyScene(page: Page, id: string, name: string) {
  await seedScene(page, sceneRecord(id, name, 1));
  await openPage(page);
}

/** Opens the page on an empty store and makes a scene with the home screen's "New Scene". */
export async function openNewScene(page: Page) {
  await openPage(page);
  await page.locator('.home-overlay').getByRole('button', { name: 'New Scene' }).click();
  await expect(page.locator('.home-overlay')).toHaveCount(0);
}

export const status = (page: Page, field: string) => page.locator(`[data-status="${field}"]`);
export const stored = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);
export const storedJSON = (page: Page, key: string) =>
  page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? 'null'), key);

export const objects = (page: Page) => page.evaluate(() => window.__plotch!.engine.toSceneJSON().objects as Rec[]);

/** Presses, moves in steps and releases the mouse between two page positions. */
export async function dragPage(page: Page, a: Point, b: Point, steps: number) {
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps });
  await page.mouse.up();
}

/** Drags out a rectangle with whatever tool is active. */
export const dragRect = (page: Page, x: number, y: number, w = 120, h = 80) =>
  dragPage(page, { x, y }, { x: x + w, y: y + h }, 5);

/** Draws a rectangle with the rectangle tool's key. */
export async function drawRect(page: Page, x: number, y: number, w = 120, h = 80) {
  await page.keyboard.press('r');
  await dragRect(page, x, y, w, h);
}

/** Page position of a scene point, through the canvas's place on the page and the viewport. */
export async function toPage(page: Page, x: number, y: number): Promise<Point> {
  return page.evaluate(([sx, sy]) => {
    const e = window.__plotch!.engine;
    const r = e.canvas.upperCanvasEl.getBoundingClientRect();
    const v = e.canvas.viewportTransform;
    return { x: r.left + sx * v[0] + v[4], y: r.top + sy * v[3] + v[5] };
  }, [x, y]);
}

export async function clickScene(page: Page, x: number, y: number) {
  const p = await toPage(page, x, y);
  await page.mouse.click(p.x, p.y);
}

export async function dragScene(page: Page, from: [number, number], to: [number, number], steps: number) {
  await dragPage(page, await toPage(page, ...from), await toPage(page, ...to), steps);
}

/** The fragment of a share link carrying `value` (a payload, or bare scene data for the older form). */
export const shareFragment = (value: unknown) =>
  '#plotch=' + encodeURIComponent(Buffer.from(gzipSync(strToU8(JSON.stringify(value)), { level: 6 })).toString('base64'));

export interface Reach { name: string; inside: boolean; hits: boolean; }

/**
 * For every element the locator matches: its name (title, label or text), whether it lies
 * inside the window, and whether it is what a click at its centre hits.
 */
export function reachability(locator: Locator): Promise<Reach[]> {
  return locator.evaluateAll((els) => els.map((el) => {
    const r = el.getBoundingClientRect();
    const inside = r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight && r.width > 0;
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    const name = el.getAttribute('title') || el.getAttribute('aria-label') || el.textContent?.trim() || el.tagName;
    return { name, inside, hits: !!hit && el.contains(hit) };
  }));
}
