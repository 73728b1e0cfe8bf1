import { ActiveSelection, config, Group, IText, Line, Rect, type Canvas } from 'fabric';
import { describe, expect, test, vi } from 'vitest';
import { fontStacks, hatchFill } from '../engine';
import { contentBounds, selectionBounds } from './canvasRegions';
import { buildDrawingPDF, buildSVG, copyImageToClipboard, exportPDF, exportPNG, exportSVG, printDrawing } from './imageExport';
import { RenderTooLargeError, renderRegion, withBackground } from './render';
import { canvasForEachTest, countColor, dataUrlBytes, decodePixels, downloadBytes, makeCanvas, pdfPages, pixelAt, pngSize, type Downloads } from './testing/fixtures';

let canvas: Canvas;
let downloads: Downloads;

function tagged(obj: Rect, id: string): Rect {
  obj.set({ qpId: id, qpKind: 'rect' });
  return obj;
}

function addBoxes(c: Canvas): { a: Rect; b: Rect } {
  // Boxes (with stroke 2): a = (100, 50, 202, 102), b = (400, 300, 52, 52).
  const a = tagged(new Rect({ left: 100, top: 50, originX: 'left', originY: 'top', width: 200, height: 100, fill: '#00ff00', stroke: '#0000ff', strokeWidth: 2 }), 'aaaaaaaa');
  const b = tagged(new Rect({ left: 400, top: 300, originX: 'left', originY: 'top', width: 50, height: 50, fill: '#ffff00', stroke: '#0000ff', strokeWidth: 2 }), 'bbbbbbbb');
  c.add(a, b);
  return { a, b };
}

canvasForEachTest((c, d) => {
  canvas = c;
  downloads = d;
});

describe('exportPNG', () => {
  test.each([1, 2, 4])('picture size is the region times %dx, whatever the view', async (m) => {
    addBoxes(canvas);
    canvas.setViewportTransform([0.5, 0, 0, 0.5, 137, -61]);
    await exportPNG(canvas, 'full', m, 'Scene', '#0a0a0c');
    expect(downloads.list).toHaveLength(1);
    const { name, href } = downloads.list[0];
    expect(name).toBe('Scene.png');
    // Region: union (100, 50)–(452, 352) padded by 24 = 400 × 350.
    expect(pngSize(await downloadBytes(downloads.list[0]))).toEqual({ width: 400 * m, height: 350 * m });
    expect(href).toMatch(/^blob:/);
  });

  test('zoom and pan do not change the picture', async () => {
    addBoxes(canvas);
    await exportPNG(canvas, 'full', 2, 'a', '#0a0a0c');
    canvas.setViewportTransform([0.5, 0, 0, 0.5, 210, 95]);
    await exportPNG(canvas, 'full', 2, 'b', '#0a0a0c');
    const [one, two] = await Promise.all(downloads.list.map((d) => decodePixels(d.href)));
    expect(two.width).toBe(one.width);
    let diff = 0;
    for (let i = 0; i < one.data.length; i++) diff = Math.max(diff, Math.abs(one.data[i] - two.data[i]));
    expect(diff).toBeLessThanOrEqual(2);
    expect(canvas.viewportTransform).toEqual([0.5, 0, 0, 0.5, 210, 95]);
  });

  test('scene points land at ((x - left) × m, (y - top) × m) on the background', async () => {
    addBoxes(canvas);
    await exportPNG(canvas, 'full', 2, 'x', '#ff00ff');
    const px = await decodePixels(downloads.list[0].href);
    // Region left/top = 76/26. Inside box a at scene (200, 100) → pixel (248, 148): green fill.
    expect(pixelAt(px, 248, 148)).toEqual([0, 255, 0, 255]);
    // Scene (80, 30) is margin: background colour, opaque.
    expect(pixelAt(px, 8, 8)).toEqual([255, 0, 255, 255]);
    expect(canvas.backgroundColor).toBe('transparent');
  });

  test('"selection" with nothing selected exports the whole drawing', async () => {
    addBoxes(canvas);
    await exportPNG(canvas, 'selection', 1, 's', '');
    expect(pngSize(await downloadBytes(downloads.list[0]))).toEqual({ width: 400, height: 350 });
  });

  test('selection export: box grown by 12, unselected elements that reach in show, no handles', async () => {
    const { b } = addBoxes(canvas);
    const c = tagged(new Rect({ left: 440, top: 340, originX: 'left', originY: 'top', width: 100, height: 100, fill: '#ff0000', strokeWidth: 0 }), 'cccccccc');
    canvas.add(c);
    canvas.setActiveObject(b);
    canvas.renderAll();
    expect(selectionBounds(canvas)).toEqual({ left: 388, top: 288, width: 76, height: 76 });
    await exportPNG(canvas, 'selection', 1, 's', '#ffffff');
    const px = await decodePixels(downloads.list[0].href);
    expect([px.width, px.height]).toEqual([76, 76]);
    // c starts at scene (440, 340) → pixel (52, 52) and is drawn above b.
    expect(pixelAt(px, 70, 70)).toEqual([255, 0, 0, 255]);
    // Corner handles would sit on b's corners; its top-left corner area keeps only background and stroke.
    expect(pixelAt(px, 6, 6)).toEqual([255, 255, 255, 255]);
    expect(canvas.getActiveObject()).toBe(b);
  });

  test('a multiple selection exports the box of all its members, drawn in place', async () => {
    const { a, b } = addBoxes(canvas);
    canvas.setActiveObject(new ActiveSelection([a, b], { canvas }));
    canvas.renderAll();
    expect(selectionBounds(canvas)).toEqual({ left: 88, top: 38, width: 376, height: 326 });
    await exportPNG(canvas, 'selection', 1, 'm', '#000000');
    const px = await decodePixels(downloads.list[0].href);
    expect([px.width, px.height]).toEqual([376, 326]);
    // Inside a at scene (200, 100) and inside b at (425, 325).
    expect(pixelAt(px, 200 - 88, 100 - 38)).toEqual([0, 255, 0, 255]);
    expect(pixelAt(px, 425 - 88, 325 - 38)).toEqual([255, 255, 0, 255]);
  });

  test('an empty drawing is the view-sized region filled with the background', async () => {
    await exportPNG(canvas, 'full', 1, 'e', '#102030');
    const px = await decodePixels(downloads.list[0].href);
    expect([px.width, px.height]).toEqual([800, 600]);
    expect(countColor(px, [16, 32, 48], 0)).toBe(800 * 600);
  });

  test('a region too large for the browser fails instead of saving an empty picture', async () => {
    canvas.add(tagged(new Rect({ left: 0, top: 0, originX: 'left', originY: 'top', width: 40000, height: 40000, fill: '#fff' }), 'hugehuge'));
    await expect(exportPNG(canvas, 'full', 4, 'big', '#000000')).rejects.toThrow(RenderTooLargeError);
    expect(downloads.list).toHaveLength(0);
    expect(canvas.backgroundColor).toBe('transparent');
    expect(canvas.width).toBe(800);
  });
});

test('fractions of a pixel are dropped: 100.6 units at 2x is 201 pixels', () => {
  const url = renderRegion(canvas, { left: 0, top: 0, width: 100.6, height: 10.7 }, 2);
  expect(pngSize(dataUrlBytes(url))).toEqual({ width: 201, height: 21 });
});

test('device pixel ratio 2 does not change the picture size', async () => {
  const before = config.devicePixelRatio;
  config.configure({ devicePixelRatio: 2 });
  const retina = makeCanvas(400, 300);
  try {
    expect(retina.getRetinaScaling()).toBe(2);
    addBoxes(retina);
    await exportPNG(retina, 'full', 2, 'r', '#000000');
    expect(pngSize(await downloadBytes(downloads.list[0]))).toEqual({ width: 800, height: 700 });
    expect(retina.enableRetinaScaling).toBe(true);
  } finally {
    config.configure({ devicePixelRatio: before });
    await retina.dispose();
  }
});

test('no engine overlay reaches the picture', async () => {
  addBoxes(canvas);
  // A guide across the drawing, a gesture preview, and after-render paint as the engine draws labels.
  canvas.add(new Line([0, 200, 800, 200], { stroke: '#ff0000', strokeWidth: 8, selectable: false, evented: false, _isGuide: true }));
  canvas.add(new Rect({ left: 150, top: 60, width: 30, height: 30, fill: '#ff0000', selectable: false, evented: false }));
  canvas.on('after:render', ({ ctx }) => {
    ctx.fillStyle = '#ff0000';
    ctx.fillRect(0, 0, 10000, 10000);
  });
  canvas.setActiveObject(canvas.getObjects()[0]);
  await exportPNG(canvas, 'full', 1, 'o', '#ffffff');
  const px = await decodePixels(downloads.list[0].href);
  expect(countColor(px, [255, 0, 0], 60)).toBe(0);
  // The overlays do not grow the region either.
  expect([px.width, px.height]).toEqual([400, 350]);
});

test('withBackground restores the background also when the step fails', () => {
  const redraw = vi.spyOn(canvas, 'requestRenderAll');
  expect(() =>
    withBackground(canvas, '#123456', () => {
      expect(canvas.backgroundColor).toBe('#123456');
      throw new Error('boom');
    }),
  ).toThrow('boom');
  expect(canvas.backgroundColor).toBe('transparent');
  expect(redraw).toHaveBeenCalled();
  expect(withBackground(canvas, '', () => canvas.backgroundColor)).toBe('transparent');
});

describe('exportSVG', () => {
  test('first child is the background rect with the region, numbers in shortest form', async () => {
    addBoxes(canvas);
    canvas.add(tagged(new Rect({ left: 0.1, top: 0.2, originX: 'left', originY: 'top', width: 10, height: 10, strokeWidth: 0 }), 'dddddddd'));
    canvas.setViewportTransform([2, 0, 0, 2, 300, 300]);
    exportSVG(canvas, 'Vec', '#0a0a0c');
    const { name, blob } = downloads.list[0];
    expect(name).toBe('Vec.svg');
    expect(blob?.type).toBe('image/svg+xml');
    const text = await blob!.text();
    const r = contentBounds(canvas);
    expect(r.left).toBeCloseTo(-23.9, 9);
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    const svg = doc.documentElement;
    expect(svg.getAttribute('viewBox')).toBe(`${r.left} ${r.top} ${r.width} ${r.height}`);
    expect(svg.getAttribute('width')).toBe(String(r.width));
    const first = svg.firstElementChild!;
    expect(first.outerHTML).toBe(`<rect xmlns="http://www.w3.org/2000/svg" x="${r.left}" y="${r.top}" width="${r.width}" height="${r.height}" fill="#0a0a0c"/>`);
    expect(text).toMatch(/<svg[^>]*><rect x=/);
  });

  test('without a colour there is no background rect; overlays are left out', () => {
    addBoxes(canvas);
    canvas.add(new Line([0, 0, 10, 10], { stroke: '#ff0000', _isGuide: true, selectable: false, evented: false }));
    const text = buildSVG(canvas, '');
    expect(text).not.toContain('#ff0000');
    expect(text).not.toMatch(/<svg[^>]*><rect/);
    expect(canvas.getObjects()[2].excludeFromExport).toBe(false);
  });

  test('a text in the handwriting face names that face first', () => {
    canvas.add(new IText('hand', { left: 10, top: 10, fontFamily: fontStacks.hand, fontSize: 20 }));
    const doc = new DOMParser().parseFromString(buildSVG(canvas, ''), 'image/svg+xml');
    const family = doc.querySelector('text')!.getAttribute('font-family')!;
    expect(family.split(',').map((f) => f.trim().replace(/^'|'$/g, ''))[0]).toBe('Merrowscript');
  });

  test('a hatch fill is written with tiles of the size the canvas paints, also inside a group', async () => {
    const fill = hatchFill('diagonal', '#808080');
    if (typeof fill === 'string') throw new Error('expected a pattern');
    const bitmap = fill.source as HTMLCanvasElement;
    const rect = tagged(new Rect({ left: 0, top: 0, originX: 'left', originY: 'top', width: 200, height: 100, fill }), 'hhhhhhhh');
    canvas.add(new Group([rect]));
    const doc = new DOMParser().parseFromString(buildSVG(canvas, ''), 'image/svg+xml');
    const pattern = doc.querySelector('pattern')!;
    const image = pattern.querySelector('image')!;
    expect(Number(image.getAttribute('width'))).toBe(bitmap.width * fill.patternTransform![0]);
    expect(Number(image.getAttribute('height'))).toBe(bitmap.height * fill.patternTransform![3]);
    expect(Number(pattern.getAttribute('width'))).toBeCloseTo((bitmap.width * fill.patternTransform![0]) / 200, 12);
    // the build leaves the pattern as it was
    expect(Object.prototype.hasOwnProperty.call(fill, 'toSVG')).toBe(false);
  });
});

describe('exportPDF', () => {
  test('one page whose MediaBox is the region in points', async () => {
    addBoxes(canvas);
    await exportPDF(canvas, 'full', 'Doc', '#ffffff');
    const { name, blob } = downloads.list[0];
    expect(name).toBe('Doc.pdf');
    expect(blob?.type).toBe('application/pdf');
    const pages = pdfPages(new Uint8Array(await blob!.arrayBuffer()));
    expect(pages).toHaveLength(1);
    expect(pages[0].mediaBox).toEqual([0, 0, 400, 350]);
    expect(pages[0].userUnit).toBe(1);
  });

  test('a portrait selection keeps its orientation; nothing selected exports the drawing', async () => {
    const { b } = addBoxes(canvas);
    const tall = tagged(new Rect({ left: 600, top: 0, originX: 'left', originY: 'top', width: 20, height: 100, strokeWidth: 0 }), 'tttttttt');
    canvas.add(tall);
    canvas.setActiveObject(tall);
    expect(pdfPages(await buildDrawingPDF(canvas, 'selection', ''))[0].mediaBox).toEqual([0, 0, 44, 124]);
    canvas.discardActiveObject();
    void b;
    expect(pdfPages(await buildDrawingPDF(canvas, 'selection', ''))[0].mediaBox).toEqual([0, 0, 568, 400]);
  });

  test('a page over the 14400 limit is scaled with a user unit, not cropped', async () => {
    // Region 15000 × 50 units: the page keeps its whole width at 15000 / 14400 points per unit.
    canvas.add(tagged(new Rect({ left: 0, top: 0, originX: 'left', originY: 'top', width: 14952, height: 2, strokeWidth: 0, fill: '#000' }), 'wwwwwwww'));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const [page] = pdfPages(await buildDrawingPDF(canvas, 'full', ''));
    expect(page.userUnit).toBeCloseTo(15000 / 14400, 9);
    expect(page.mediaBox[2]).toBeCloseTo(14400, 6);
    expect(page.mediaBox[3]).toBeCloseTo(48, 6);
  }, 60000);
});

describe('copyImageToClipboard', () => {
  test('writes the whole drawing at 2x as image/png, ignoring the selection', async () => {
    const { b } = addBoxes(canvas);
    canvas.setActiveObject(b);
    let written: ClipboardItem[] = [];
    vi.spyOn(navigator.clipboard, 'write').mockImplementation(async (items) => {
      written = items;
    });
    expect(await copyImageToClipboard(canvas, '#000000')).toBe('copied');
    expect(written).toHaveLength(1);
    expect(written[0].types).toEqual(['image/png']);
    const bytes = new Uint8Array(await (await written[0].getType('image/png')).arrayBuffer());
    expect(pngSize(bytes)).toEqual({ width: 800, height: 700 });
  });

  test.each([
    ['a refused write', 'blocked', () => vi.spyOn(navigator.clipboard, 'write').mockRejectedValue(new DOMException('denied', 'NotAllowedError'))],
    ['a picture too large to make', 'tooLarge', () => canvas.add(tagged(new Rect({ width: 90000, height: 90000 }), 'hugehuge'))],
  ])('answers for %s: %s', async (_name, outcome, arrange) => {
    arrange();
    expect(await copyImageToClipboard(canvas, '#000000')).toBe(outcome);
  });
});

describe('printDrawing', () => {
  function fakeWindow() {
    const written: string[] = [];
    const doc = { open: vi.fn(), write: vi.fn((t: string) => written.push(t)), close: vi.fn() };
    return { win: { document: doc } as unknown as Window, written, doc };
  }

  test('writes the print page in one write and closes the document', () => {
    addBoxes(canvas);
    const { win, written, doc } = fakeWindow();
    const open = vi.spyOn(window, 'open').mockReturnValue(win);
    printDrawing(canvas, 'full', '#ffffff');
    expect(open).toHaveBeenCalledWith('', '_blank');
    expect(written).toHaveLength(1);
    expect(written[0]).toContain('onload="window.focus();window.print();"');
    const src = /src="([^"]+)"/.exec(written[0])![1];
    expect(pngSize(dataUrlBytes(src))).toEqual({ width: 800, height: 700 });
    expect(doc.close).toHaveBeenCalledTimes(1);
  });

  test('"selection" prints the selection region; a blocked window is silent', () => {
    const { a } = addBoxes(canvas);
    canvas.setActiveObject(a);
    const { win, written } = fakeWindow();
    const open = vi.spyOn(window, 'open').mockReturnValue(null).mockReturnValueOnce(win);
    expect(printDrawing(canvas, 'selection', '')).toBe('opened');
    const src = /src="([^"]+)"/.exec(written[0])![1];
    expect(pngSize(dataUrlBytes(src))).toEqual({ width: (202 + 24) * 2, height: (102 + 24) * 2 });
    // Blocked: one request for a window and nothing else, no retry, nothing written.
    expect(printDrawing(canvas, 'selection', '')).toBe('blocked');
    expect(open.mock.calls).toEqual([['', '_blank'], ['', '_blank']]);
    expect(written).toHaveLength(1);
  });
});
