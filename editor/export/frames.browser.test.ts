import { Group, Rect, type Canvas } from 'fabric';
import { unzipSync } from 'fflate';
// Loaded up front so the dev server's dependency scan does not reload the page mid-test.
import 'pptxgenjs';
import { describe, expect, test } from 'vitest';
import { buildFramesPdf, buildFramesPptx, buildFramesZip, exportFramesPDF, exportFramesPNG, exportFramesPPTX, listFrames, renderFrameRegion } from './frames';
import { canvasForEachTest, countColor, decodePixels, pdfPages, pngSize, type Downloads } from './testing/fixtures';

let canvas: Canvas;
let downloads: Downloads;
canvasForEachTest((c, d) => {
  canvas = c;
  downloads = d;
});

const tl = { originX: 'left', originY: 'top' } as const;
function frame(left: number, top: number, width: number, height: number, index?: number, name?: string): Rect {
  // Frames as the frame tool makes them: a violet dashed uniform 1-unit outline.
  const f = new Rect({ ...tl, left, top, width, height, fill: 'transparent', stroke: '#ff0000', strokeWidth: 1, strokeUniform: true });
  f.set({ qpId: 'ffffffff', qpKind: 'frame', qpFrameIndex: index, qpFrameName: name });
  canvas.add(f);
  return f;
}

describe('listFrames', () => {
  test('ascending index, a missing index first, equal indices in stacking order; names default to "Frame"', () => {
    frame(0, 0, 10, 10, 3, 'C');
    frame(0, 0, 10, 10, 1, 'A');
    frame(0, 0, 10, 10, 2, 'B1');
    frame(0, 0, 10, 10, undefined, '');
    frame(0, 0, 10, 10, 2, 'B2');
    expect(listFrames(canvas).map((f) => [f.name, f.index])).toEqual([
      ['Frame', 0],
      ['A', 1],
      ['B1', 2],
      ['B2', 2],
      ['C', 3],
    ]);
  });

  test('frames inside groups are not listed; bounds are the unpadded box', () => {
    const inner = new Rect({ width: 5, height: 5 });
    inner.set({ qpKind: 'frame' });
    canvas.add(new Group([inner]));
    frame(10, 20, 99, 49, 1);
    const [only, ...rest] = listFrames(canvas);
    expect(rest).toEqual([]);
    expect(only.bounds).toEqual({ left: 10, top: 20, width: 100, height: 50 });
  });
});

test('no frame outline shows in a frame picture, and visibility comes back', async () => {
  const a = frame(0, 0, 199, 99, 1);
  const b = frame(100, 50, 199, 99, 2);
  b.visible = false;
  const content = new Rect({ ...tl, left: 40, top: 40, width: 20, height: 20, fill: '#00ff00', strokeWidth: 0 });
  content.set({ qpId: 'cccccccc', qpKind: 'rect' });
  canvas.add(content);
  b.visible = true;
  const px = await decodePixels(renderFrameRegion(canvas, listFrames(canvas)[0].bounds, 1, '#000000'));
  expect([px.width, px.height]).toEqual([200, 100]);
  expect(countColor(px, [255, 0, 0], 80)).toBe(0);
  expect(countColor(px, [0, 255, 0], 0)).toBe(400);
  expect([a.visible, b.visible]).toEqual([true, true]);
  expect(canvas.backgroundColor).toBe('transparent');
});

test('frame visibility is restored when the render fails', () => {
  const f = frame(0, 0, 10, 10, 1);
  f.visible = false;
  const g = frame(0, 0, 10, 10, 2);
  expect(() => renderFrameRegion(canvas, { left: 0, top: 0, width: 90000, height: 90000 }, 4, '#fff')).toThrow();
  expect([f.visible, g.visible]).toEqual([false, true]);
});

describe('PNG archive', () => {
  test('one entry per frame in order, named by the character rule, distinct, at the resolution', async () => {
    frame(0, 0, 99, 49, 2, 'Intro: part/1');
    frame(200, 0, 49, 49, 1, 'Intro: part/1');
    frame(300, 0, 9, 19, 3);
    const frames = listFrames(canvas);
    await exportFramesPNG(canvas, frames, 'My Plan', 4, '#0a0a0c');
    const { name, blob } = downloads.list[0];
    expect(name).toBe('My Plan-frames.zip');
    expect(blob?.type).toBe('application/zip');
    const entries = unzipSync(new Uint8Array(await blob!.arrayBuffer()));
    expect(Object.keys(entries)).toEqual(['My Plan-Intro_ part_1.png', 'My Plan-Intro_ part_1-2.png', 'My Plan-Frame.png']);
    expect(Object.values(entries).map(pngSize)).toEqual([
      { width: 200, height: 200 },
      { width: 400, height: 200 },
      { width: 40, height: 80 },
    ]);
  });

  test('entries are deflated', async () => {
    frame(0, 0, 299, 299, 1);
    const bytes = await buildFramesZip(canvas, listFrames(canvas), 'x', 1, '#ffffff');
    // Local header of the first entry: compression method 8 (DEFLATE) at offset 8.
    expect(new DataView(bytes.buffer, bytes.byteOffset).getUint16(8, true)).toBe(8);
  });
});

test('PDF slides: one page per frame, each of its own size', async () => {
  frame(0, 0, 99, 49, 1);
  frame(0, 0, 299, 399, 2);
  const pages = pdfPages(await buildFramesPdf(canvas, listFrames(canvas), '#ffffff'));
  expect(pages.map((p) => p.mediaBox)).toEqual([
    [0, 0, 100, 50],
    [0, 0, 300, 400],
  ]);
  await exportFramesPDF(canvas, listFrames(canvas), 'S', '');
  expect(downloads.list[0].name).toBe('S-slides.pdf');
  expect(downloads.list[0].blob?.type).toBe('application/pdf');
});

test('PPTX slides: custom 13.333 × 7.5 in layout, one slide per frame with the background', async () => {
  frame(0, 0, 191, 107, 1);
  frame(0, 0, 99, 99, 2);
  const blob = await buildFramesPptx(canvas, listFrames(canvas), '#0a0a0c');
  const files = unzipSync(new Uint8Array(await blob.arrayBuffer()));
  const text = (p: string) => new TextDecoder().decode(files[p]);
  const slides = Object.keys(files).filter((p) => /^ppt\/slides\/slide\d+\.xml$/.test(p));
  expect(slides).toHaveLength(2);
  const size = /<p:sldSz cx="(\d+)" cy="(\d+)"/.exec(text('ppt/presentation.xml'))!;
  expect(Number(size[1]) / 914400).toBeCloseTo(13.333, 3);
  expect(Number(size[2]) / 914400).toBeCloseTo(7.5, 3);
  expect(text('ppt/slides/slide1.xml').toLowerCase()).toContain('0a0a0c');
  // The square frame is 7.5 in high and placed 2.9165 in from the left.
  const off = /<a:off x="(\d+)" y="(\d+)"\/>\s*<a:ext cx="(\d+)" cy="(\d+)"/.exec(/<p:pic>[\s\S]*<\/p:pic>/.exec(text('ppt/slides/slide2.xml'))![0])!;
  expect(Number(off[1]) / 914400).toBeCloseTo(2.9165, 3);
  expect(Number(off[4]) / 914400).toBeCloseTo(7.5, 3);
  await exportFramesPPTX(canvas, listFrames(canvas), 'Deck', '#0a0a0c');
  expect(downloads.list[0].name).toBe('Deck-slides.pptx');
});
