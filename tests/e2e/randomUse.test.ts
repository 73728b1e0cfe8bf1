// A seeded run of random user actions on the built page: tools, drags, keys, undo and redo, copy and
// paste, panel changes and scene switches. Every block of actions ends with checks: no page error,
// undo to the block's start gives the start, redo to its end gives the end, and the stored scene
// reloads to the same elements. RANDOM_SEED and RANDOM_BLOCKS run it longer or otherwise.
import { expect, test, type Page } from '@playwright/test';
import { openPage, reloadPage, sceneRecord, seed, status, storeKeys, type Rec } from './support';

const SEED = Number(process.env.RANDOM_SEED ?? 36);
const BLOCKS = Number(process.env.RANDOM_BLOCKS ?? 2);
const BLOCK = 100;

/** A small fast generator of numbers in [0, 1), the same for the same seed. */
function generator(seed: number) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n: number) => Math.floor(next() * n);
  const pick = <T>(list: readonly T[]): T => list[int(list.length)];
  return { next, int, pick };
}
type Random = ReturnType<typeof generator>;

// The drawing area clear of the toolbar, the panel and the status bar.
const area = { left: 320, top: 160, right: 1120, bottom: 760 };
const spot = (r: Random) => ({
  x: area.left + r.int(area.right - area.left), y: area.top + r.int(area.bottom - area.top),
});

const sceneObjects = (page: Page) => page.evaluate(() => window.__plotch!.engine.toSceneJSON().objects as Rec[]);

/** Where the centre of a random element lies on the page, if there is one in the drawing area. */
async function elementSpot(page: Page, r: Random) {
  const spots = await page.evaluate(() => {
    const e = window.__plotch!.engine;
    const rect = e.canvas.upperCanvasEl.getBoundingClientRect();
    const v = e.canvas.viewportTransform;
    return e.canvas.getObjects().filter((o) => o.selectable !== false).map((o) => {
      const c = o.getCenterPoint();
      return { x: rect.left + c.x * v[0] + v[4], y: rect.top + c.y * v[3] + v[5] };
    });
  });
  const inside = spots.filter((p) => p.x > area.left && p.x < area.right && p.y > area.top && p.y < area.bottom);
  return inside.length ? r.pick(inside) : spot(r);
}

async function drag(page: Page, a: { x: number; y: number }, b: { x: number; y: number }, steps: number, shift = false) {
  await page.mouse.move(a.x, a.y);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps });
  await page.mouse.up();
  if (shift) await page.keyboard.up('Shift');
}

const near = (r: Random, p: { x: number; y: number }, by: number) => ({
  x: Math.min(area.right, Math.max(area.left, p.x + r.int(2 * by) - by)),
  y: Math.min(area.bottom, Math.max(area.top, p.y + r.int(2 * by) - by)),
});

/** Whether a text is being edited (its keys go to the text, not the commands). */
const editingText = (page: Page) => page.evaluate(() => {
  const o = window.__plotch!.engine.canvas.getActiveObject() as { isEditing?: boolean } | undefined;
  return !!o?.isEditing;
});

type Action = (page: Page, r: Random) => Promise<void>;

const actions: [number, string, Action][] = [
  [6, 'shape drawn', async (page, r) => {
    await page.keyboard.press(r.pick(['r', 'c', 'd', 'y', 'f']));
    const a = spot(r);
    await drag(page, a, near(r, a, 200), 4, r.next() < 0.2);
  }],
  [3, 'stroke drawn', async (page, r) => {
    await page.keyboard.press('p');
    const a = spot(r);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    for (let i = 0; i < 6; i++) await page.mouse.move(...Object.values(near(r, a, 150)) as [number, number]);
    await page.mouse.up();
  }],
  [4, 'line, spline or arrow drawn', async (page, r) => {
    const tool = r.pick(['l', 's', 'a']);
    await page.keyboard.press(tool);
    const a = tool === 'a' && r.next() < 0.5 ? await elementSpot(page, r) : spot(r);
    if (tool === 'a' && r.next() < 0.5) {
      await drag(page, a, await elementSpot(page, r), 5);
      return;
    }
    await page.mouse.click(a.x, a.y);
    for (let i = 0, n = 1 + r.int(3); i < n; i++) {
      const b = near(r, a, 250);
      await page.mouse.click(b.x, b.y);
    }
    await page.keyboard.press(r.pick(['Enter', 'Escape']));
  }],
  [1, 'text typed', async (page, r) => {
    await page.keyboard.press('t');
    await page.keyboard.press('x');
    const a = spot(r);
    await page.mouse.click(a.x, a.y);
    await page.keyboard.type(r.pick(['a', 'word', 'two\nlines']));
    await page.keyboard.press('Escape');
  }],
  [8, 'element dragged', async (page, r) => {
    await page.keyboard.press('v');
    const a = await elementSpot(page, r);
    await drag(page, a, near(r, a, 120), 3 + r.int(4), r.next() < 0.15);
  }],
  [4, 'marquee', async (page, r) => {
    await page.keyboard.press('v');
    await page.keyboard.press('Escape');
    const a = spot(r);
    await drag(page, a, near(r, a, 300), 4);
  }],
  [5, 'element clicked', async (page, r) => {
    await page.keyboard.press('v');
    const a = await elementSpot(page, r);
    const shift = r.next() < 0.3;
    if (shift) await page.keyboard.down('Shift');
    await page.mouse.click(a.x, a.y);
    if (shift) await page.keyboard.up('Shift');
  }],
  [8, 'key', async (page, r) => {
    if (await editingText(page)) await page.keyboard.press('Escape');
    await page.keyboard.press(r.pick([
      'Delete', 'Control+d', 'Control+g', 'Control+Shift+g', 'Control+]', 'Control+[', 'Control+Shift+]',
      'Control+Shift+[', 'ArrowLeft', 'ArrowUp', 'Shift+ArrowRight', 'Shift+ArrowDown', 'Escape', 'Control+a', 'g', 'm',
    ]));
  }],
  [8, 'undo or redo', async (page, r) => {
    if (await editingText(page)) await page.keyboard.press('Escape');
    for (let i = 0, n = 1 + r.int(3); i < n; i++) await page.keyboard.press(r.next() < 0.65 ? 'Control+z' : 'Control+Shift+z');
  }],
  [4, 'copy, cut and paste', async (page, r) => {
    if (await editingText(page)) await page.keyboard.press('Escape');
    await page.keyboard.press(r.pick(['Control+c', 'Control+c', 'Control+x']));
    await page.mouse.move(...Object.values(spot(r)) as [number, number]);
    await page.keyboard.press('Control+v');
  }],
  [6, 'panel change', async (page, r) => {
    const buttons = page.locator('.properties-panel-float button:visible, .properties-panel-float input[type="range"]:visible');
    const n = await buttons.count();
    if (n === 0) return;
    const b = buttons.nth(r.int(n));
    // The panel may fade out between the count and the read: a control gone by then is skipped.
    const control = await b.evaluate((el) => ({ title: el.getAttribute('title') ?? '', type: el.getAttribute('type') }), undefined, { timeout: 2000 })
      .catch(() => null);
    if (!control || /close/i.test(control.title)) return;
    if (control.type === 'range') {
      const box = await b.boundingBox({ timeout: 2000 }).catch(() => null);
      if (box) await page.mouse.click(box.x + r.next() * box.width, box.y + box.height / 2);
    } else {
      await b.click({ timeout: 2000 }).catch(() => undefined);
    }
    // A popover left open takes the next keys: close it as a user would.
    if (r.next() < 0.5) await page.mouse.click(area.left + 10, area.bottom - 10);
  }],
];

const weights = actions.reduce((s, [w]) => s + w, 0);
function chooseAction(r: Random): [string, Action] {
  let at = r.next() * weights;
  for (const [w, name, act] of actions) {
    at -= w;
    if (at < 0) return [name, act];
  }
  return [actions[0][1], actions[0][2]];
}

/** Settles the page: no dialog or text editing left open, the last step taken. */
async function settle(page: Page) {
  for (let i = 0; i < 3; i++) {
    if ((await page.locator('[role="dialog"]').count()) === 0 && !(await editingText(page))) break;
    await page.keyboard.press('Escape');
  }
  // The last keys' history steps and the save after them.
  await page.waitForTimeout(200);
  await expect(status(page, 'save')).toHaveText('SAVED');
}

/** Steps through the history until it stands on the snapshot marked as `mark` or can go no further that way. */
function stepTo(page: Page, mark: 'blockStart' | 'blockEnd') {
  return page.evaluate(async (name) => {
    const e = window.__plotch!.engine;
    const target = (window as unknown as Record<string, unknown>)[name];
    const back = name === 'blockStart';
    for (let guard = 0; guard < 200; guard++) {
      if (e.history[e.hpos] === target || !(back ? e.canUndo() : e.canRedo())) break;
      await (back ? e.undo() : e.redo());
    }
    return e.history[e.hpos] === target;
  }, mark);
}

/** Marks the snapshot the history stands on now. */
const markHere = (page: Page, mark: 'blockStart' | 'blockEnd') => page.evaluate((name) => {
  const e = window.__plotch!.engine;
  (window as unknown as Record<string, unknown>)[name] = e.history[e.hpos];
}, mark);

/** Every value of a record by where it stands in it. */
function leaves(value: unknown, at = '', out = new Map<string, unknown>()) {
  if (value !== null && typeof value === 'object') {
    for (const [k, v] of Object.entries(value)) leaves(v, at ? `${at}.${k}` : k, out);
  } else out.set(at, value);
  return out;
}

/** The first element that differs and where it differs, for a readable failure. */
function firstDifference(want: Rec[], got: Rec[]) {
  for (let i = 0; i < Math.max(want.length, got.length); i++) {
    if (JSON.stringify(want[i]) === JSON.stringify(got[i])) continue;
    const a = leaves(want[i]);
    const b = leaves(got[i]);
    const differs = [...new Set([...a.keys(), ...b.keys()])].filter((k) => a.get(k) !== b.get(k))
      .slice(0, 12).map((k) => `${k}: ${JSON.stringify(a.get(k))} → ${JSON.stringify(b.get(k))}`);
    return { at: i, type: want[i]?.type ?? got[i]?.type, kind: want[i]?.qpKind ?? got[i]?.qpKind, differs };
  }
  return null;
}

test(`random use, seed ${SEED}, ${BLOCKS} blocks of ${BLOCK} actions: undo, redo and reload give back what each block began and ended with`, async ({ page }) => {
  test.setTimeout(60_000 + BLOCKS * BLOCK * 1_500);
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('dialog', (d) => void d.dismiss());
  await seed(page, {
    [storeKeys.scenes]: JSON.stringify([sceneRecord('scenea001', 'A', 2, 'ra1', 'ra2', 'ra3'), sceneRecord('sceneb001', 'B', 1, 'rb1')]),
    [storeKeys.active]: 'scenea001',
  });
  await openPage(page);
  const r = generator(SEED);
  const done: string[] = [];
  for (let block = 0; block < BLOCKS; block++) {
    // A scene switch starts a fresh history: it comes between blocks.
    if (block > 0 && r.next() < 0.4) {
      const other = await page.evaluate(() => {
        const s = window.__plotch!.scenes as { currentId: string; sceneRecords: { id: string }[]; switchScene(id: string): Promise<void> };
        const id = s.sceneRecords.find((x) => x.id !== s.currentId)!.id;
        return s.switchScene(id).then(() => id);
      });
      done.push(`switched to ${other}`);
    }
    await markHere(page, 'blockStart');
    const start = await sceneObjects(page);
    for (let i = 0; i < BLOCK; i++) {
      const [name, act] = chooseAction(r);
      done.push(name);
      await act(page, r);
    }
    await settle(page);
    const where = `seed ${SEED}, block ${block}; last actions: ${done.slice(-12).join(', ')}`;
    expect(errors, where).toEqual([]);
    const end = await sceneObjects(page);
    await markHere(page, 'blockEnd');
    // Past the history's reach the start is not there to undo to.
    if (await stepTo(page, 'blockStart')) {
      expect(firstDifference(start, await sceneObjects(page)), `undo to the start, ${where}`).toBeNull();
    }
    expect(await stepTo(page, 'blockEnd'), `redo to the end, ${where}`).toBe(true);
    expect(firstDifference(end, await sceneObjects(page)), `redo to the end, ${where}`).toBeNull();
    await expect(status(page, 'save')).toHaveText('SAVED');
    await reloadPage(page);
    expect(firstDifference(end, await sceneObjects(page)), `reloaded, ${where}`).toBeNull();
    expect(errors, where).toEqual([]);
  }
});
