import { FabricImage, Rect } from 'fabric';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { mountEngine, type Mounted } from '../engine/testing/mountEngine';
import { ExportRefused, copyDrawingImage, countFrames, printEngineDrawing, reportRefusal, runExport, runFrameExport } from './exportCommands';
import { captureDownloads, countColor, dataUrlBytes, decodePixels, pixelAt, pngSize } from './testing/fixtures';

let m: Mounted;
let downloads: ReturnType<typeof captureDownloads>;
beforeEach(() => {
  m = mountEngine(1000, 800);
  downloads = captureDownloads();
});
afterEach(() => {
  downloads.restore();
  vi.restoreAllMocks();
  m.unmount();
});

const tl = { originX: 'left', originY: 'top' } as const;

/** A filled box at (100, 100)–(300, 200) and a frame at (400, 100)–(600, 300). */
function drawing() {
  const { engine } = m;
  const box = new Rect({ ...tl, left: 100, top: 100, width: 200, height: 100, fill: '#00ff00', strokeWidth: 0 });
  box.set({ qpId: 'boxboxbo', qpKind: 'rect' });
  const frame = new Rect({ ...tl, left: 400, top: 100, width: 199, height: 199, fill: 'transparent', stroke: 'rgba(139,92,246,0.55)', strokeWidth: 1, strokeDashArray: [6, 4], strokeUniform: true });
  frame.set({ qpId: 'framefra', qpKind: 'frame', qpFrameName: 'Slide one', qpFrameIndex: 1 });
  engine.canvas.add(frame, box);
  return { box, frame };
}

describe('a picture too large for the browser', () => {
  // Chromium's canvas takes at most 65535 pixels a side: a strip this long fails at some resolutions only.
  const strip = (width: number) => {
    const r = new Rect({ ...tl, left: 0, top: 0, width, height: 10, fill: '#00ff00', strokeWidth: 0 });
    r.set({ qpId: `strip${width}`.slice(0, 8), qpKind: 'rect' });
    m.engine.canvas.add(r);
  };

  test.each([
    [20000, 4, 'Too large to export at 4x — try a lower resolution (2x)'],
    [40000, 4, 'Too large to export at 4x — try a lower resolution (1x)'],
    [40000, 2, 'Too large to export at 2x — try a lower resolution (1x)'],
    [70000, 2, 'Too large to export at 2x'],
  ] as const)('a %i-unit strip at %ix is refused with %j and nothing is saved', async (width, resolution, toast) => {
    strip(width);
    const shown: string[] = [];
    const job = reportRefusal(runExport(m.engine, 'png', 'full', resolution, 'Big'), (t) => shown.push(t));
    await expect(job).rejects.toBeInstanceOf(ExportRefused);
    expect(shown).toEqual([toast]);
    expect(downloads.list).toHaveLength(0);
  });

  test('the lower resolution it names does export', async () => {
    strip(20000);
    expect(await runExport(m.engine, 'png', 'full', 2, 'Big')).toBe('Exported Big.png');
    expect(downloads.list).toHaveLength(1);
  });

  // PDF pages are drawn at a fixed 2x: a 40,000-unit strip or frame needs 80,000 pixels a side.
  test.each([
    ['the drawing', () => runExport(m.engine, 'pdf', 'full', 4, 'Big')],
    ['the frames', () => runFrameExport(m.engine, 'pdf', 4, 'Big')],
  ])('a PDF of %s too large for a picture is refused with its message and nothing is saved', async (_, exportPdf) => {
    const frame = new Rect({ ...tl, left: 0, top: 0, width: 40000, height: 50, fill: 'transparent', strokeWidth: 1 });
    frame.set({ qpId: 'bigframe', qpKind: 'frame', qpFrameName: 'Wide', qpFrameIndex: 1 });
    m.engine.canvas.add(frame);
    const shown: string[] = [];
    await expect(reportRefusal(exportPdf(), (t) => shown.push(t))).rejects.toBeInstanceOf(ExportRefused);
    expect(shown).toEqual(['Too large to export as PDF']);
    expect(downloads.list).toHaveLength(0);
  });

  test('frame pictures are refused the same way, by their largest frame', async () => {
    const frame = new Rect({ ...tl, left: 0, top: 0, width: 20000, height: 50, fill: 'transparent', strokeWidth: 1 });
    frame.set({ qpId: 'bigframe', qpKind: 'frame', qpFrameName: 'Wide', qpFrameIndex: 1 });
    m.engine.canvas.add(frame);
    await expect(runFrameExport(m.engine, 'png', 4, 'Big')).rejects.toThrow('Too large to export at 4x — try a lower resolution (2x)');
  });
});

// Two rectangles 400,000 units apart: at the fixed 2x the picture would be 800,000 pixels wide.
describe('print and the clipboard picture of a drawing too large for a picture', () => {
  beforeEach(() => {
    for (const [id, left] of [['farleft1', 0], ['farright', 400_000]] as const) {
      const r = new Rect({ ...tl, left, top: 0, width: 80, height: 60, fill: '#00ff00', strokeWidth: 0 });
      r.set({ qpId: id, qpKind: 'rect' });
      m.engine.canvas.add(r);
    }
  });

  test('Ctrl+Shift+C is refused for its size and writes nothing', async () => {
    const write = vi.spyOn(navigator.clipboard, 'write').mockResolvedValue();
    expect(await copyDrawingImage(m.engine)).toBe('tooLarge');
    expect(write).not.toHaveBeenCalled();
  });

  test('Ctrl+P is refused for its size and opens no window, also for the selection alone when it fits', () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    expect(printEngineDrawing(m.engine)).toBe('tooLarge');
    expect(open).not.toHaveBeenCalled();
    m.engine.canvas.setActiveObject(m.engine.canvas.getObjects()[0]);
    expect(printEngineDrawing(m.engine)).toBe('blocked');
    expect(open).toHaveBeenCalledTimes(1);
  });
});

describe('runExport on the live engine', () => {
  test('PNG at 2x: region × 2 at zoom 0.5 with a pan; no label, guide or handle pixels', async () => {
    const { engine } = m;
    const { box } = drawing();
    engine.setZoom(0.5);
    engine.canvas.relativePan({ x: 130, y: 70 } as never);
    // A guide crossing the empty band between the box and the frame's bottom half.
    engine.canvas.add(engine.guideLine(0, 250, 1000, 250));
    engine.canvas.setActiveObject(box);
    engine.canvas.renderAll();
    const toast = await runExport(engine, 'png', 'full', 2, '');
    expect(toast).toBe('Exported Quarn Plotch.png');
    expect(downloads.list[0].name).toBe('Quarn Plotch.png');
    const px = await decodePixels(downloads.list[0].href);
    // Region (76, 76)–(624, 324): 548 × 248 units.
    expect([px.width, px.height]).toEqual([1096, 496]);
    const bg = engine.bgHex();
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(bg.slice(i, i + 2), 16));
    // The frame label would sit in the margin above the frame; the guide at scene y 250.
    for (const y of [8, 30, (250 - 76) * 2]) {
      for (let x = 0; x < 460; x += 3) expect(pixelAt(px, x, y).slice(0, 3)).toEqual([r, g, b]);
    }
    // Selection handles would be drawn at the box's corners, outside its fill.
    expect(pixelAt(px, (100 - 76) * 2 - 6, (100 - 76) * 2 - 6).slice(0, 3)).toEqual([r, g, b]);
    expect(engine.getZoom()).toBe(0.5);
    expect(engine.canvas.getActiveObject()).toBe(box);
  });

  test('"selection" with nothing selected is the whole drawing; SVG and PDF name their files', async () => {
    const { engine } = m;
    drawing();
    await runExport(engine, 'png', 'selection', 1, 'Plan');
    expect(pngSize(dataUrlBytes(downloads.list[0].href))).toEqual({ width: 548, height: 248 });
    expect(await runExport(engine, 'svg', 'selection', 1, 'Plan')).toBe('Exported Plan.svg');
    expect(await runExport(engine, 'pdf', 'full', 4, 'Plan')).toBe('Exported Plan.pdf');
    expect(downloads.list.map((d) => d.name)).toEqual(['Plan.png', 'Plan.svg', 'Plan.pdf']);
  });

  test('DXF counts pictures and frames among the skipped', async () => {
    const { engine } = m;
    drawing();
    const img = new FabricImage(document.createElement('canvas'), { left: 0, top: 0 });
    img.set({ qpId: 'imageima', qpKind: 'image' });
    engine.canvas.add(img);
    expect(await runExport(engine, 'dxf', 'full', 2, 'Cad')).toBe('Exported 1 shapes to DXF · 2 skipped (images/frames)');
    expect(downloads.list[0].name).toBe('Cad.dxf');
    expect(downloads.list[0].blob?.type).toBe('application/dxf');
  });

  test('a failing export rejects and reports nothing', async () => {
    const { engine } = m;
    const huge = new Rect({ ...tl, width: 60000, height: 60000 });
    huge.set({ qpId: 'hugehuge', qpKind: 'rect' });
    engine.canvas.add(huge);
    await expect(runExport(engine, 'png', 'full', 4, 'x')).rejects.toThrow();
    expect(downloads.list).toHaveLength(0);
  });

  test('without an engine nothing happens', async () => {
    expect(await runExport(null, 'png', 'full', 2, 'x')).toBeNull();
    expect(await runFrameExport(null, 'png', 2, 'x')).toBeNull();
    expect(countFrames(null)).toBe(0);
  });
});

describe('frame exports on the live engine', () => {
  test('no frames: nothing (the dialog stays open); with a frame the toast counts it', async () => {
    const { engine } = m;
    expect(await runFrameExport(engine, 'png', 2, 'x')).toBeNull();
    drawing();
    expect(countFrames(engine)).toBe(1);
    expect(await runFrameExport(engine, 'png', 1, '')).toBe('Exported 1 PNG frames');
    expect(downloads.list[0].name).toBe('Quarn Plotch-frames.zip');
    expect(await runFrameExport(engine, 'pdf', 4, 'S')).toBe('Exported 1 PDF slides');
  });
});

test('copy as picture: the whole drawing at 2x on the background', async () => {
  const { engine } = m;
  const { box } = drawing();
  engine.canvas.setActiveObject(box);
  let blob: Blob | null = null;
  vi.spyOn(navigator.clipboard, 'write').mockImplementation(async ([item]) => {
    blob = await item.getType('image/png');
  });
  expect(await copyDrawingImage(engine)).toBe('copied');
  const url = await new Promise<string>((res) => {
    const fr = new FileReader();
    fr.onload = () => res(fr.result as string);
    fr.readAsDataURL(blob!);
  });
  const px = await decodePixels(url);
  expect([px.width, px.height]).toEqual([1096, 496]);
  expect(countColor(px, [0, 255, 0], 0)).toBe(400 * 200);
  expect(await copyDrawingImage(null)).toBe('blocked');
});

test('print takes the selection when something is selected', () => {
  const { engine } = m;
  const { box } = drawing();
  const writes: string[] = [];
  const win = { document: { open() {}, write: (t: string) => writes.push(t), close() {} } } as unknown as Window;
  vi.spyOn(window, 'open').mockReturnValue(win);
  engine.canvas.setActiveObject(box);
  expect(printEngineDrawing(engine)).toBe('opened');
  engine.canvas.discardActiveObject();
  expect(printEngineDrawing(engine)).toBe('opened');
  const sizes = writes.map((w) => pngSize(dataUrlBytes(/src="([^"]+)"/.exec(w)![1])));
  expect(sizes).toEqual([
    { width: 224 * 2, height: 124 * 2 },
    { width: 1096, height: 496 },
  ]);
});
