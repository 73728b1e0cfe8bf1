import { expect, test, type Download, type Page } from '@playwright/test';
import { readFile } from 'node:fs/promises';
import { unzipSync } from 'fflate';
import { seedScene } from './support';

test.describe.configure({ timeout: 90_000 });

// Two rectangles with 3-unit strokes: boxes (100, 100, 83, 63) and (220, 100, 83, 63).
// The drawing's region is their union padded by 24: (76, 76, 251, 111).
const rect = (id: string, left: number) => ({
  type: 'Rect', version: '7.3.1', originX: 'left', originY: 'top', left, top: 100, width: 80, height: 60,
  fill: '#22cc44', stroke: '#f0f0f4', strokeWidth: 3, qpId: id, qpKind: 'rect',
});
const scene = {
  id: 'exportsce1', name: 'Plan', created: 1, modified: 2, gridMode: 'dot', gridSize: 10, background: 'quarn', scale: null,
  scene: { version: '7.3.1', objects: [rect('rrrrrrr1', 100), rect('rrrrrrr2', 220)], background: 'transparent' },
};

async function open(page: Page, rec = scene) {
  await seedScene(page, rec);
  await page.goto('/');
  await page.waitForFunction((n) => (window.__plotch?.engine?.canvas.getObjects().length ?? 0) === n, rec.scene.objects.length);
}

const dialog = (page: Page) => page.getByRole('dialog', { name: 'Export' });
const option = (page: Page, label: string) => dialog(page).locator('.export-option', { hasText: label });

async function bytesOf(d: Download): Promise<Buffer> {
  return readFile((await d.path())!);
}

function pngSize(b: Buffer) {
  expect(b.subarray(1, 4).toString('latin1')).toBe('PNG');
  return { width: b.readUInt32BE(16), height: b.readUInt32BE(20) };
}

async function exportWith(page: Page, button: string): Promise<Download> {
  const wait = page.waitForEvent('download');
  await dialog(page).getByRole('button', { name: button, exact: true }).click();
  return wait;
}

test('toolbar Export opens the dialog on its defaults; PNG 2x downloads region × 2', async ({ page }) => {
  await open(page);
  await page.locator('[data-control="export"]').click();
  await expect(dialog(page)).toBeVisible();
  await expect(option(page, 'PNG')).toHaveAttribute('aria-checked', 'true');
  await expect(option(page, 'Full canvas')).toHaveAttribute('aria-checked', 'true');
  await expect(option(page, 'Selection only')).toHaveCount(0);
  await expect(dialog(page).locator('[aria-pressed="true"]')).toHaveText('2xretina');
  // Zoomed and panned: the picture does not follow the view.
  await page.evaluate(() => {
    const e = window.__plotch!.engine;
    e.setZoom(0.5);
    e.canvas.relativePan({ x: 90, y: 40 } as never);
  });
  const d = await exportWith(page, 'Export PNG');
  expect(d.suggestedFilename()).toBe('Plan.png');
  expect(pngSize(await bytesOf(d))).toEqual({ width: 502, height: 222 });
  await expect(dialog(page)).toHaveCount(0);
  await expect(page.getByText('Exported Plan.png')).toBeVisible();
});

test('PDF page is the region in points; SVG starts with the background rect', async ({ page }) => {
  await open(page);
  await page.keyboard.press('Control+Shift+E');
  await option(page, 'PDF').click();
  await expect(dialog(page).locator('.prop-label')).toHaveText(['Export as', 'Area']);
  const pdf = (await bytesOf(await exportWith(page, 'Export PDF'))).toString('latin1');
  expect(pdf.match(/\/Type \/Page\n/g)).toHaveLength(1);
  expect(/\/MediaBox \[([^\]]+)\]/.exec(pdf)![1].trim().split(/\s+/).map(Number)).toEqual([0, 0, 251, 111]);
  await expect(page.getByText('Exported Plan.pdf')).toBeVisible();

  await page.keyboard.press('Control+Shift+E');
  await option(page, 'SVG').click();
  await expect(dialog(page).locator('.prop-label')).toHaveText(['Export as']);
  const svg = (await bytesOf(await exportWith(page, 'Export SVG'))).toString('utf8');
  const bg = await page.evaluate(() => window.__plotch!.engine.bgHex());
  expect(svg).toMatch(new RegExp(`<svg[^>]*viewBox="76 76 251 111"[^>]*><rect x="76" y="76" width="251" height="111" fill="${bg}"/>`));
});

test('the SVG of a text holding control characters is well-formed XML, the text as the canvas shows it', async ({ page }) => {
  // A vertical tab (a word processor's soft line break), a form feed, U+0001 and U+FFFE.
  const text = 'one\vtwo\fthree\u0001four\uFFFEfive';
  const label = {
    type: 'IText', version: '7.3.1', left: 200, top: 200, originX: 'center', originY: 'center', text, fontSize: 20,
    fontFamily: 'sans-serif', fill: '#f0f0f4', styles: [], qpId: 'tttttttt', qpKind: 'text',
  };
  await open(page, { ...scene, scene: { ...scene.scene, objects: [label] as unknown as typeof scene.scene.objects } });
  // The canvas keeps it one line, the vertical tab and the form feed drawn as spaces.
  expect(await page.evaluate(() => (window.__plotch!.engine.canvas.getObjects()[0] as unknown as { _textLines: string[][] })._textLines.length)).toBe(1);
  await page.keyboard.press('Control+Shift+E');
  await option(page, 'SVG').click();
  const svg = (await bytesOf(await exportWith(page, 'Export SVG'))).toString('utf8');
  const read = await page.evaluate((t) => {
    const doc = new DOMParser().parseFromString(t, 'image/svg+xml');
    const error = doc.querySelector('parsererror');
    return {
      error: error?.textContent ?? null,
      lines: [...doc.querySelectorAll('text')].map((el) => [...el.querySelectorAll('tspan')].map((s) => s.textContent).join('')),
    };
  }, svg);
  expect(read).toEqual({ error: null, lines: ['one two threefourfive'] });
});

test('frames named with 300 characters give archive entries of at most 255 bytes, each its own, all PNG', async ({ page }) => {
  const long = 'Chapter '.repeat(40).slice(0, 300);
  const frame = (id: string, left: number) => ({ ...rect(id, left), fill: 'transparent', strokeWidth: 1, width: 99, height: 99, qpKind: 'frame', qpFrameName: long, qpFrameIndex: 1 });
  await open(page, { ...scene, scene: { ...scene.scene, objects: [frame('ffffffff', 400), frame('gggggggg', 600)] } });
  await page.keyboard.press('Control+Shift+E');
  await expect(dialog(page).getByText('Frames / slides (2)')).toBeVisible();
  const entries = Object.entries(unzipSync(new Uint8Array(await bytesOf(await exportWith(page, 'PNG (2x)')))));
  const names = entries.map(([name]) => name);
  expect(names.map((n) => Buffer.byteLength(n))).toEqual([255, 255]);
  expect(names[0]).toBe(`Plan-${long}`.slice(0, 251) + '.png');
  expect(names[1]).toBe(`Plan-${long}`.slice(0, 249) + '-2.png');
  expect(entries.map(([, bytes]) => pngSize(Buffer.from(bytes)))).toEqual([{ width: 200, height: 200 }, { width: 200, height: 200 }]);
});

test('selection export: a selection made offers "Selection only" and exports its box', async ({ page }) => {
  await open(page);
  await page.evaluate(() => {
    const c = window.__plotch!.engine.canvas;
    c.setActiveObject(c.getObjects()[1]);
    c.requestRenderAll();
  });
  await page.keyboard.press('Control+Shift+E');
  await option(page, 'Selection only').click();
  await dialog(page).getByRole('button', { name: '1x' }).click();
  const d = await exportWith(page, 'Export PNG');
  // Box (220, 100, 83, 63) grown by 12 on every side.
  expect(pngSize(await bytesOf(d))).toEqual({ width: 107, height: 87 });
});

test('Ctrl+Shift+C copies the drawing picture; Ctrl+P opens the print window', async ({ page }) => {
  await open(page);
  await page.evaluate(() => {
    const w = window as unknown as Record<string, unknown>;
    w.__copied = [];
    navigator.clipboard.write = async (items: ClipboardItem[]) => {
      (w.__copied as string[]).push(...items.flatMap((i) => [...i.types]));
    };
    w.__printed = [];
    window.open = () => ({ document: { open() {}, write: (t: string) => (w.__printed as string[]).push(t), close() {} } }) as unknown as Window;
  });
  await page.keyboard.press('Control+Shift+C');
  await expect(page.getByText('Copied as PNG')).toBeVisible();
  expect(await page.evaluate(() => (window as unknown as { __copied: string[] }).__copied)).toEqual(['image/png']);
  await page.keyboard.press('Control+p');
  await expect(page.getByText('Opening print…')).toBeVisible();
  const printed = await page.evaluate(() => (window as unknown as { __printed: string[] }).__printed);
  expect(printed).toHaveLength(1);
  expect(printed[0]).toContain('<title>Quarn Plotch</title>');
  expect(printed[0]).toContain('onload="window.focus();window.print();"');

  await page.evaluate(() => {
    navigator.clipboard.write = () => Promise.reject(new DOMException('no', 'NotAllowedError'));
  });
  await page.keyboard.press('Control+Shift+C');
  await expect(page.getByText('Clipboard blocked')).toBeVisible();
});

test('a drawing too wide for a picture: Ctrl+P and Ctrl+Shift+C say so, and no print window is promised', async ({ page }) => {
  await open(page, { ...scene, scene: { ...scene.scene, objects: [rect('farleft1', 0), rect('farright', 400_000)] } });
  await page.evaluate(() => {
    const w = window as unknown as Record<string, unknown>;
    w.__asked = 0;
    navigator.clipboard.write = async () => void (w.__asked = (w.__asked as number) + 1);
    window.open = () => {
      w.__asked = (w.__asked as number) + 1;
      return null;
    };
  });
  await page.keyboard.press('Control+p');
  await expect(page.getByText('Too large to print')).toBeVisible();
  await page.keyboard.press('Control+Shift+C');
  await expect(page.getByText('Too large to copy as PNG')).toBeVisible();
  await expect(page.getByText('Opening print…')).toHaveCount(0);
  expect(await page.evaluate(() => (window as unknown as { __asked: number }).__asked)).toBe(0);
});

test('frames block and DXF through the dialog', async ({ page }) => {
  const frame = { ...rect('ffffffff', 400), fill: 'transparent', strokeWidth: 1, width: 199, height: 99, qpKind: 'frame', qpFrameName: 'Intro', qpFrameIndex: 1 };
  await open(page, { ...scene, scene: { ...scene.scene, objects: [frame, ...scene.scene.objects] } });
  await page.keyboard.press('Control+Shift+E');
  await expect(dialog(page).getByText('Frames / slides (1)')).toBeVisible();
  const zip = await exportWith(page, 'PNG (2x)');
  expect(zip.suggestedFilename()).toBe('Plan-frames.zip');
  // One stored entry, named after the scene and the frame.
  expect((await bytesOf(zip)).toString('latin1')).toContain('Plan-Intro.png');
  await expect(page.getByText('Exported 1 PNG frames')).toBeVisible();

  await page.keyboard.press('Control+Shift+E');
  await option(page, 'DXF').click();
  const dxf = await exportWith(page, 'Export DXF');
  expect(dxf.suggestedFilename()).toBe('Plan.dxf');
  expect((await bytesOf(dxf)).toString('latin1')).toContain('AC1021');
  await expect(page.getByText('Exported 2 shapes to DXF · 1 skipped (images/frames)')).toBeVisible();
});
