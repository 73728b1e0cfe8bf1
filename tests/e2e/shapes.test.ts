import { expect, test, type Download, type Page } from '@playwright/test';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import type rough from 'roughjs';
import { clickScene, dragScene, objects, openEmptyScene, toPage, type Rec } from './support';

// The whole page loads for every case; a busy machine needs more than the default.
test.describe.configure({ timeout: 90_000 });

const open = (page: Page) => openEmptyScene(page, 'shapesScene', 'Shapes');
const setTool = (page: Page, tool: string) => page.evaluate((t) => window.__plotch!.engine.setTool(t as never), tool);
const setStyle = (page: Page, style: Record<string, unknown>) =>
  page.evaluate((s) => window.__plotch!.engine.setStyle(s as never), style);

/** A free area of the drawing, away from the toolbar and panels, in scene units. */
async function origin(page: Page) {
  return page.evaluate(() => {
    const c = window.__plotch!.engine.canvas.getVpCenter();
    return { x: Math.round(c.x) - 150, y: Math.round(c.y) - 100 };
  });
}

/** The drawn pixel of the element layer at a scene point, as [r, g, b, a]. */
const pixelAt = (page: Page, x: number, y: number) =>
  page.evaluate(([sx, sy]) => {
    const e = window.__plotch!.engine;
    e.canvas.discardActiveObject();
    e.canvas.renderAll();
    const v = e.canvas.viewportTransform;
    const r = e.canvas.getRetinaScaling();
    const ctx = e.canvas.lowerCanvasEl.getContext('2d')!;
    return [...ctx.getImageData(Math.round((sx * v[0] + v[4]) * r), Math.round((sy * v[3] + v[5]) * r), 1, 1).data];
  }, [x, y]);

/** Bounding box of the first element, in scene units. */
const firstBox = (page: Page) =>
  page.evaluate(() => {
    const el = window.__plotch!.engine.canvas.getObjects()[0];
    el.setCoords();
    const { left, top, width, height } = el.getBoundingRect();
    return { left, top, width, height, strokeWidth: el.strokeWidth };
  });

test.describe('hand-drawn shapes', () => {
  for (const level of [1, 2]) {
    test(`a filled rectangle at level ${level} is painted in its middle`, async ({ page }) => {
      await open(page);
      const o = await origin(page);
      await setStyle(page, { sloppiness: level, fill: '#ff0000', fillHatch: 'solid', stroke: '#0000ff' });
      await setTool(page, 'rect');
      await dragScene(page, [o.x, o.y], [o.x + 200, o.y + 140], 6);
      expect(await pixelAt(page, o.x + 100, o.y + 70)).toEqual([255, 0, 0, 255]);
    });
  }

  // The generator's own outline for what a record keeps, at the level's options as they stand,
  // worked out in the page: the browser's sines and powers may differ from this process's in the last bit.
  const generatorOutlines = async (page: Page, infos: Rec[]) => {
    await page.addScriptTag({ path: createRequire(import.meta.url).resolve('roughjs/bundled/rough.js') });
    return page.evaluate((list) => {
      const presets: Record<number, object> = {
        1: { roughness: 1.8, bowing: 1.5, maxRandomnessOffset: 3 },
        2: { roughness: 3.6, bowing: 3, maxRandomnessOffset: 6 },
      };
      const g = (window as unknown as { rough: typeof rough }).rough.generator();
      const letters: Record<string, string> = { move: 'M', lineTo: 'L', bcurveTo: 'C' };
      return list.map((info) => {
        const options = { ...presets[info.level as number], seed: info.seed as number, stroke: '#000' };
        const w = info.w as number;
        const h = info.h as number;
        const drawn = info.kind === 'ellipse'
          ? g.ellipse(w / 2, h / 2, w, h, options)
          : g.polygon((info.pts as { x: number; y: number }[]).map((p) => [p.x, p.y] as [number, number]), options);
        return drawn.sets.flatMap((set) => set.ops.map((op) => [letters[op.op], ...op.data]));
      });
    }, infos);
  };

  for (const level of [1, 2]) {
    test(`a ${level === 1 ? 'Plotchy' : 'Rough'} rectangle, ellipse and triangle store the generator's outline, their vertices on the dragged box`, async ({ page }) => {
      await open(page);
      const o = await origin(page);
      await setStyle(page, { sloppiness: level, strokeWidth: 2 });
      for (const [i, tool] of ['rect', 'circle', 'triangle'].entries()) {
        await setTool(page, tool);
        await dragScene(page, [o.x, o.y + i * 130], [o.x + 150, o.y + i * 130 + 100], 5);
      }
      const records = JSON.parse(JSON.stringify(await objects(page))) as Rec[];
      expect(records.map((r) => r.qpKind)).toEqual(['rect', 'circle', 'triangle']);
      const infos = records.map((r) => r.qpSloppy as Rec);
      expect(infos.map((info) => info.level)).toEqual([level, level, level]);
      expect(new Set(infos.map((info) => info.seed)).size).toBe(3);
      expect(records.map((r) => r.path)).toEqual(await generatorOutlines(page, infos));
      // The corners of the vertices' frame, (0, 0) and the far one, as the canvas places them.
      const corners = await page.evaluate(() => window.__plotch!.engine.canvas.getObjects().map((el) => {
        const info = el.qpSloppy!;
        const far = info.kind === 'ellipse' ? [info.w, info.h] : [Math.max(...info.pts.map((p) => p.x)), Math.max(...info.pts.map((p) => p.y))];
        const m = el.calcTransformMatrix();
        const off = (el as unknown as { pathOffset: { x: number; y: number } }).pathOffset;
        return [[0, 0], far].map(([x, y]) => [m[0] * (x - off.x) + m[2] * (y - off.y) + m[4], m[1] * (x - off.x) + m[3] * (y - off.y) + m[5]]);
      }));
      corners.forEach(([[x0, y0], [x1, y1]], i) => {
        for (const [got, want] of [[x0, o.x], [y0, o.y + i * 130], [x1, o.x + 150], [y1, o.y + i * 130 + 100]]) expect(got).toBeCloseTo(want, 6);
      });
    });
  }

  test('a level change keeps the box centre, also for a turned and flipped shape', async ({ page }) => {
    await open(page);
    const o = await origin(page);
    await setStyle(page, { sloppiness: 2 });
    await setTool(page, 'rect');
    await dragScene(page, [o.x, o.y], [o.x + 160, o.y + 90], 6);
    const centres = await page.evaluate(() => {
      const e = window.__plotch!.engine;
      e.setTool('select');
      const centre = () => {
        const el = e.canvas.getObjects()[0];
        el.setCoords();
        const b = el.getBoundingRect();
        return [b.left + b.width / 2, b.top + b.height / 2];
      };
      const out = [centre()];
      for (const level of [1, 0, 2]) {
        e.canvas.setActiveObject(e.canvas.getObjects()[0]);
        e.setStyle({ sloppiness: level as 0 | 1 | 2 });
        out.push(centre());
      }
      const el = e.canvas.getObjects()[0];
      el.set({ angle: 35, flipX: true });
      el.setCoords();
      out.push(centre());
      e.canvas.setActiveObject(el);
      e.setStyle({ sloppiness: 1 });
      out.push(centre());
      return out;
    });
    const [first, ...rest] = centres;
    for (const c of rest.slice(0, 3)) expect(Math.hypot(c[0] - first[0], c[1] - first[1])).toBeLessThan(1);
    const [turned, after] = rest.slice(3);
    expect(Math.hypot(after[0] - turned[0], after[1] - turned[1])).toBeLessThan(1);
  });
});

test('the stored box of a clean triangle at radius 48 matches its drawn outline within 1 unit', async ({ page }) => {
  await open(page);
  const o = await origin(page);
  await setStyle(page, { sloppiness: 0, cornerRadius: 48, fill: 'none', stroke: '#00ff00', strokeWidth: 2 });
  await setTool(page, 'triangle');
  await dragScene(page, [o.x, o.y], [o.x + 200, o.y + 160], 6);
  const box = await firstBox(page);
  // The painted pixels of the element layer, measured in scene units.
  const painted = await page.evaluate(([x0, y0]) => {
    const e = window.__plotch!.engine;
    e.canvas.discardActiveObject();
    e.canvas.renderAll();
    const v = e.canvas.viewportTransform;
    const r = e.canvas.getRetinaScaling();
    const k = v[0] * r;
    const px = Math.round((x0 - 20) * v[0] * r + v[4] * r);
    const py = Math.round((y0 - 20) * v[3] * r + v[5] * r);
    const w = Math.round(240 * k);
    const h = Math.round(200 * k);
    const data = e.canvas.lowerCanvasEl.getContext('2d')!.getImageData(px, py, w, h).data;
    let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    for (let j = 0; j < h; j++) for (let i = 0; i < w; i++) {
      if (data[(j * w + i) * 4 + 3] < 128) continue;
      minX = Math.min(minX, i); maxX = Math.max(maxX, i + 1);
      minY = Math.min(minY, j); maxY = Math.max(maxY, j + 1);
    }
    const sx = (p: number) => (px + p - v[4] * r) / k;
    const sy = (p: number) => (py + p - v[5] * r) / k;
    return { left: sx(minX), top: sy(minY), right: sx(maxX), bottom: sy(maxY) };
  }, [o.x, o.y]);
  expect(Math.abs(painted.left - box.left)).toBeLessThan(1);
  expect(Math.abs(painted.top - box.top)).toBeLessThan(1);
  expect(Math.abs(painted.right - (box.left + box.width))).toBeLessThan(1);
  expect(Math.abs(painted.bottom - (box.top + box.height))).toBeLessThan(1);
});

test('a click 3 px beside a horizontal line selects it, not the shape beneath', async ({ page }) => {
  await open(page);
  const o = await origin(page);
  await setStyle(page, { sloppiness: 0, fill: '#ff0000', fillHatch: 'solid', strokeWidth: 1 });
  await setTool(page, 'line');
  // Shift keeps the line level; a double-click ends it.
  await page.keyboard.down('Shift');
  await clickScene(page, o.x + 40, o.y + 100);
  const end = await toPage(page, o.x + 260, o.y + 101);
  await page.mouse.dblclick(end.x, end.y);
  await page.keyboard.up('Shift');
  // A press of a drawing tool on a shape grabs it: the shape is drawn after the line and sent under it.
  await setTool(page, 'rect');
  await dragScene(page, [o.x, o.y], [o.x + 300, o.y + 200], 6);
  await page.evaluate(() => {
    const e = window.__plotch!.engine;
    e.setTool('select');
    e.canvas.setActiveObject(e.canvas.getObjects()[1]);
    e.zorder('back');
  });
  const [rect, line] = await objects(page);
  expect([rect.qpKind, line.qpKind]).toEqual(['rect', 'line']);
  expect(line.height).toBe(0);
  await setTool(page, 'select');
  await page.evaluate(() => window.__plotch!.engine.canvas.discardActiveObject());
  const at = await toPage(page, o.x + 150, o.y + 100);
  await page.mouse.click(at.x, at.y + 3);
  expect(await page.evaluate(() => window.__plotch!.engine.canvas.getActiveObject()?.qpKind)).toBe('line');
  await page.mouse.click(at.x, at.y + 8);
  expect(await page.evaluate(() => window.__plotch!.engine.canvas.getActiveObject()?.qpKind)).toBe('rect');
});

test('a new text is centred on the click while it is typed and stores the click as its place', async ({ page }) => {
  await open(page);
  const o = await origin(page);
  await setTool(page, 'text');
  await clickScene(page, o.x + 100, o.y + 50);
  const centre = () => page.evaluate(() => {
    const t = window.__plotch!.engine.canvas.getObjects()[0];
    t.setCoords();
    const b = t.getBoundingRect();
    return [b.left + b.width / 2, b.top + b.height / 2];
  });
  await page.keyboard.type('Hi');
  const short = await centre();
  await page.keyboard.type(' there, wider now');
  const long = await centre();
  for (const c of [short, long]) {
    expect(c[0]).toBeCloseTo(o.x + 100, 0);
    expect(c[1]).toBeCloseTo(o.y + 50, 0);
  }
  await page.keyboard.press('Escape');
  const [t] = await objects(page);
  expect(t).toMatchObject({ type: 'IText', text: 'Hi there, wider now', originX: 'center', originY: 'center' });
  expect(t.left).toBeCloseTo(o.x + 100, 6);
  expect(t.top).toBeCloseTo(o.y + 50, 6);
});

test.describe('bound arrows', () => {
  /** Two rectangles and an arrow drawn between their facing sides, its ends snapped onto them. */
  async function boundPair(page: Page) {
    const o = await origin(page);
    await setStyle(page, { sloppiness: 0 });
    await setTool(page, 'rect');
    await dragScene(page, [o.x, o.y], [o.x + 100, o.y + 80], 5);
    await dragScene(page, [o.x + 250, o.y], [o.x + 350, o.y + 80], 5);
    const [a, b] = await page.evaluate(() => window.__plotch!.engine.canvas.getObjects().map((el) => {
      const e = window.__plotch!.engine;
      return [e.connAnchorOf(el, 'right'), e.connAnchorOf(el, 'left')];
    }));
    // An arrow is placed by two clicks, each near an anchor.
    await setTool(page, 'arrow');
    await clickScene(page, a[0].x + 7, a[0].y + 1);
    await clickScene(page, b[1].x - 7, b[1].y - 1);
    await setTool(page, 'select');
    const binds = await page.evaluate(() => {
      const arrow = window.__plotch!.engine.canvas.getObjects().find((el) => el.qpKind === 'arrow')!;
      return [arrow.qpStartBind?.point, arrow.qpEndBind?.point];
    });
    expect(binds).toEqual(['right', 'left']);
    return o;
  }

  /** Distance of each arrow end from the anchor it is bound to. */
  const misses = (page: Page) => page.evaluate(() => {
    const e = window.__plotch!.engine;
    const arrow = e.canvas.getObjects().find((el) => el.qpKind === 'arrow')!;
    const ends = e.arrowEndpoints(arrow)!;
    const [a, b] = e.canvas.getObjects().filter((el) => el.qpKind === 'rect');
    const want = [e.connAnchorOf(a, 'right'), e.connAnchorOf(b, 'left')];
    return [ends.p1, ends.p2].map((p, i) => Math.hypot(p.x - want[i].x, p.y - want[i].y));
  });

  test('follow a nudge with the arrow keys', async ({ page }) => {
    await open(page);
    const o = await boundPair(page);
    // Selected without the pointer: a press on the shape would count as a pointer move.
    await page.evaluate(() => {
      const e = window.__plotch!.engine;
      e.canvas.setActiveObject(e.canvas.getObjects().filter((el) => el.qpKind === 'rect')[1]);
    });
    for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Shift+ArrowRight');
    const moved = await page.evaluate(() => {
      const b = window.__plotch!.engine.canvas.getObjects().filter((el) => el.qpKind === 'rect')[1];
      return window.__plotch!.engine.connAnchorOf(b, 'left');
    });
    expect(moved.y).toBeGreaterThan(o.y + 41);
    for (const d of await misses(page)) expect(d).toBeLessThan(0.5);
  });

  test('follow the first rotation of a selection in a fresh page', async ({ page }) => {
    await open(page);
    await boundPair(page);
    await page.keyboard.press('Control+a');
    const handle = await page.evaluate(() => {
      const e = window.__plotch!.engine;
      const sel = e.canvas.getActiveObject()!;
      sel.setCoords();
      const r = e.canvas.upperCanvasEl.getBoundingClientRect();
      const { x, y } = sel.oCoords.mtr;
      return { x: r.left + x, y: r.top + y };
    });
    await page.mouse.move(handle.x, handle.y);
    await page.mouse.down();
    await page.mouse.move(handle.x + 150, handle.y + 90, { steps: 8 });
    await page.mouse.up();
    const angle = await page.evaluate(() => window.__plotch!.engine.canvas.getActiveObject()?.angle ?? 0);
    expect(Math.abs(angle)).toBeGreaterThan(10);
    for (const d of await misses(page)) expect(d).toBeLessThan(0.5);
  });
});

test('the DXF export holds a closed polyline for each arrowhead', async ({ page }) => {
  await open(page);
  const o = await origin(page);
  await setStyle(page, { arrowStartCap: 'closed', arrowEndCap: 'closed' });
  await setTool(page, 'arrow');
  await clickScene(page, o.x, o.y);
  await clickScene(page, o.x + 200, o.y + 60);
  expect((await objects(page)).map((r) => r.qpKind)).toEqual(['arrow']);
  await page.keyboard.press('Escape');
  await page.locator('[data-control="export"]').click();
  const dialog = page.getByRole('dialog', { name: 'Export' });
  await dialog.locator('.export-option', { hasText: 'DXF' }).click();
  const wait = page.waitForEvent('download');
  await dialog.getByRole('button', { name: 'Export DXF', exact: true }).click();
  const d: Download = await wait;
  const text = (await readFile((await d.path())!)).toString('latin1');
  const lines = text.split('\n').map((l) => l.trim());
  // Entities: a code 0 line names each; its layer (8) and flags (70) follow.
  const polylines: { layer: string; flags: string; vertices: number }[] = [];
  for (let i = 0; i + 1 < lines.length; i += 2) {
    if (lines[i] !== '0' || lines[i + 1] !== 'LWPOLYLINE') continue;
    const own: Record<string, string> = {};
    let vertices = 0;
    for (let j = i + 2; j + 1 < lines.length && lines[j] !== '0'; j += 2) {
      if (lines[j] === '10') vertices++;
      own[lines[j]] ??= lines[j + 1];
    }
    polylines.push({ layer: own['8'], flags: own['70'], vertices });
  }
  expect(polylines).toEqual([
    { layer: 'Arrows', flags: '0', vertices: 2 },
    { layer: 'Arrows', flags: '1', vertices: 3 },
    { layer: 'Arrows', flags: '1', vertices: 3 },
  ]);
  expect(text).toContain('\nContinuous\n');
});
