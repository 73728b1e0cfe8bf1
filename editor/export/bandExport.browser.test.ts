import { Ellipse, FabricText, IText, Path, Rect, Shadow, type Canvas, type FabricObject } from 'fabric';
import { unzlibSync } from 'fflate';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { handDrawnEllipseCommands, handDrawnPolygonCommands, pathData } from '../engine/index';
import { crossingPath } from '../engine/testing/longPaths';
import { BandSurface, paintBand, type BandJob } from '../engine/render/bands/bandJob';
import { BandPool, bandRows, setBandPool, warmUpJob } from '../engine/render/bands/bandPool';
import { bandPdfRaster, bandPng, bandsAtOnce, SURFACE_BUDGET } from './bandExport';
import { contentBounds } from './canvasRegions';
import { buildPNG } from './imageExport';
import { pdfRaster } from './pdfRaster';
import type { ExportRegion } from './region';
import { renderRegion, renderRegionCanvas, withBackground } from './render';
import { canvasForEachTest, dataUrlBytes } from './testing/fixtures';
import { decodePng, plainAdler32 } from './testing/pngDecode';

let canvas: Canvas;
canvasForEachTest((c) => (canvas = c));

// The hand-writing face, loaded from its file by a style sheet as the editor's page loads it.
let sheet: HTMLStyleElement;
beforeAll(async () => {
  sheet = document.createElement('style');
  sheet.textContent = "@font-face { font-family: 'Merrowscript'; src: url('/editor/public/fonts/Merrowscript-Regular.ttf') format('truetype'); }";
  document.head.appendChild(sheet);
  await document.fonts.load("20px 'Merrowscript'");
});
afterAll(() => {
  sheet.remove();
  setBandPool(null);
});

const tag = (o: FabricObject, i: number) => o.set({ qpId: `e${i}`.padEnd(8, '_'), qpKind: 'rect' });
const rect = (o: Partial<Rect>) => new Rect({ left: 20, top: 30, width: 60, height: 40, fill: '#3b82f6', stroke: '#e03131', strokeWidth: 3, ...o });
const ellipse = (o: Partial<Ellipse>) => new Ellipse({ left: 110, top: 40, rx: 30, ry: 18, fill: '#2f9e44', stroke: '#1e1e1e', strokeWidth: 2, ...o });
function handDrawnPolygon(x: number, y: number, fill: string, seed: number) {
  const pts = [{ x, y }, { x: x + 60, y: y + 30 }, { x: x + 30, y: y + 90 }, { x: x - 20, y: y + 60 }];
  const p = new Path(pathData(handDrawnPolygonCommands(pts, 1, seed)), { fill, stroke: '#1971c2', strokeWidth: 2 });
  p.qpSloppy = { kind: 'poly', pts, seed, level: 1 } as unknown as Path['qpSloppy'];
  return p;
}
const handDrawnEllipse = (left: number, top: number, seed: number) =>
  new Path(pathData(handDrawnEllipseCommands(80, 50, 1, seed)), { left, top, fill: '', stroke: '#862e9c', strokeWidth: 2 });
const curve = (o: Partial<Path>) => new Path('M 10 120 C 40 60 80 180 140 110 Q 170 90 190 130 L 200 150 Z', { fill: '', stroke: '#6741d9', strokeWidth: 4, strokeLineCap: 'round', ...o });
const text = (value: string, o: Partial<IText>) => new IText(value, { left: 60, top: 160, fontSize: 20, fill: '#f08c00', fontFamily: "'Merrowscript', 'Comic Sans MS', cursive", ...o });

/** A grid of mixed shapes: every band's edge crosses some of them. */
function board(count: number): FabricObject[] {
  const out: FabricObject[] = [];
  for (let i = 0; i < count; i++) {
    const x = (i % 12) * 55;
    const y = Math.floor(i / 12) * 37;
    const k = i % 5;
    if (k === 0) out.push(rect({ left: x, top: y, width: 44, height: 30, angle: i % 7, fill: i % 2 ? '#ffec99' : 'transparent', strokeDashArray: i % 3 ? undefined : [6, 3] }));
    else if (k === 1) out.push(ellipse({ left: x, top: y, rx: 22, ry: 14, opacity: i % 4 ? 1 : 0.5 }));
    else if (k === 2) out.push(handDrawnPolygon(x + 20, y, i % 2 ? '#fab005' : '', i));
    else if (k === 3) out.push(handDrawnEllipse(x, y, i));
    else out.push(curve({ left: x, top: y, scaleX: 0.3, scaleY: 0.3, fill: i % 2 ? '#d0bfff' : '' }));
  }
  return out;
}

const scenes: { name: string; make: () => FabricObject[]; color: string; region?: (r: ExportRegion) => ExportRegion }[] = [
  { name: 'clean and hand-drawn shapes on a colour', make: () => board(60), color: '#0a0a0c' },
  { name: 'clean and hand-drawn shapes on no background', make: () => board(60), color: '' },
  {
    name: 'texts in the page\'s own face and a system one, over fills',
    make: () => [
      rect({ left: 40, top: 120, width: 300, height: 120, fill: '#e7f5ff', strokeWidth: 1 }),
      text('hand-written\nsecond line', {}),
      text('turned, faded', { left: 240, top: 60, angle: 25, opacity: 0.6, fontSize: 31, fill: '#1971c2' }),
      new FabricText('centred\nlines', { left: 160, top: 260, textAlign: 'center', fontFamily: 'serif', fontSize: 18, fill: '#2b8a3e' }),
    ],
    color: '#ffffff',
  },
  {
    name: 'tall elements over every band, a height no band count divides',
    make: () => [
      ellipse({ left: 10, top: 0, rx: 70, ry: 333.3, fill: 'rgba(255,0,0,0.4)' }),
      curve({ left: 100, top: 3, scaleX: 2, scaleY: 4.7, angle: 12 }),
      rect({ left: 200, top: 5, width: 20, height: 661, angle: 3, strokeLineJoin: 'miter', strokeMiterLimit: 10 }),
      handDrawnPolygon(300, 20, '#fab005', 9).set({ scaleY: 6.9 }),
    ],
    color: '',
  },
  {
    // Stroked in pieces: opaque ones straight on the picture, faded ones through a layer of their own.
    name: 'long self-crossing paths, solid and faded, tall enough to reach over every band',
    make: () => [
      new Path(crossingPath(1200) as never, { left: 10, top: 0, scaleY: 9, stroke: '#1e1e1e', strokeWidth: 2, fill: '' }),
      new Path(crossingPath(1200, 200) as never, { left: 90, top: 10, scaleY: 8, angle: 8, opacity: 0.5, stroke: '#1971c2', strokeWidth: 3, fill: '#ffec99', strokeLineCap: 'round', strokeLineJoin: 'round' }),
    ],
    color: '#ffffff',
  },
  { name: 'a tiny picture', make: () => [rect({ left: 3, top: 4, width: 2, height: 1, strokeWidth: 0.5 })], color: '#ff00ff' },
  {
    // The elements of the last rows reach past the picture: they must be cut where its canvas cuts them.
    name: 'a region that cuts the elements at its edges',
    make: () => [...board(60), curve({ left: 20, top: 150, scaleX: 1.5, scaleY: 1.2, angle: 30 })],
    color: '#f8f9fa',
    region: (r) => ({ left: r.left + 23.3, top: r.top + 17.7, width: r.width - 61, height: r.height - 49.1 }),
  },
];

function add(objects: FabricObject[]) {
  objects.forEach((o, i) => canvas.add(tag(o, i)));
}

async function pixelsOf(png: Blob | string) {
  const bytes = typeof png === 'string' ? dataUrlBytes(png) : new Uint8Array(await png.arrayBuffer());
  return decodePng(bytes);
}

/** The index of the first byte where the two differ, or -1 when they are equal. */
function firstDifference(a: ArrayLike<number>, b: ArrayLike<number>): number {
  if (a.length !== b.length) return Math.min(a.length, b.length);
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return i;
  return -1;
}

describe('pictures painted in bands by workers', () => {
  test.each(scenes)('a PNG equals the page\'s own export pixel for pixel: $name', async ({ make, color, region: cut }) => {
    add(make());
    const region = cut ? cut(contentBounds(canvas)) : contentBounds(canvas);
    const banded = await bandPng(canvas, region, 2, color);
    expect(banded).toBeInstanceOf(Blob);
    const own = await pixelsOf(withBackground(canvas, color, () => renderRegion(canvas, region, 2)));
    const png = await pixelsOf(banded!);
    expect([png.width, png.height, png.bitDepth, png.colourType]).toEqual([own.width, own.height, 8, 6]);
    expect(png.layout).toEqual(['IHDR', 'IDAT', 'IEND']);
    expect(png.checksumHolds).toBe(true);
    expect(firstDifference(png.pixels, own.pixels)).toBe(-1);
    // The picture is not empty: the comparison means something.
    expect(own.pixels.some((v, i) => i % 4 === 3 && v > 0)).toBe(true);
  });

  test.each(scenes)('a PDF image inflates to the rows the page\'s own way makes: $name', async ({ make, color, region: cut }) => {
    add(make());
    const region = cut ? cut(contentBounds(canvas)) : contentBounds(canvas);
    const banded = await bandPdfRaster(canvas, region, 2, color);
    expect(banded).not.toBeNull();
    const own = await pdfRaster(withBackground(canvas, color, () => renderRegionCanvas(canvas, region, 2)));
    expect([banded!.width, banded!.height]).toEqual([own.width, own.height]);
    for (const part of ['rgb', 'alpha'] as const) {
      const mine = banded![part];
      const theirs = own[part];
      expect(mine === null).toBe(theirs === null);
      if (!mine || !theirs) continue;
      const rows = unzlibSync(mine);
      expect(firstDifference(rows, unzlibSync(theirs))).toBe(-1);
      expect(new DataView(mine.buffer, mine.byteOffset + mine.length - 4).getUint32(0)).toBe(plainAdler32(rows));
    }
  });

  test('large pictures get fewer bands at once, and the largest are left to the page', async () => {
    const MP = 2 ** 20;
    // [width, height, workers, bands at once]: each band holds a surface of the whole picture.
    const table: [number, number, number, number][] = [
      [8092, 2899, 8, 8], [8192, 8192, 8, 4], [16384, 8192, 8, 2], [16384, 16384, 8, 1], [1000, 1000, 3, 3],
    ];
    for (const [w, h, workers, at] of table) expect([w, h, workers, bandsAtOnce(w, h, workers)]).toEqual([w, h, workers, at]);
    expect(SURFACE_BUDGET).toBe(1024 * MP);
    // A picture beyond the budget is not started in the workers at all.
    add(board(60));
    const region = contentBounds(canvas);
    const over = Math.sqrt(SURFACE_BUDGET / 4 / (region.width * region.height)) * 0.75;
    expect(await bandPng(canvas, region, over, '#ffffff')).toBeNull();
    expect(await bandPdfRaster(canvas, region, over, '#ffffff')).toBeNull();
  });

  test('bands cover every row once, and thin pictures make fewer bands', () => {
    for (const [height, workers] of [[1, 8], [63, 8], [64, 8], [700, 8], [2899, 8], [2899, 3], [100, 1]]) {
      const bands = bandRows(height, workers);
      expect(bands.length).toBeLessThanOrEqual(workers);
      expect(bands.every((b) => b.rows >= Math.min(64, height))).toBe(true);
      let y = 0;
      for (const b of bands) {
        expect(b.top).toBe(y);
        y += b.rows;
      }
      expect(y).toBe(height);
    }
  });
});

const failingWorker = (script: string) => () => new Worker(URL.createObjectURL(new Blob([script], { type: 'text/javascript' })));

describe('when the workers cannot paint the picture, the page paints it', () => {
  const cases: { name: string; setUp: () => void; extra?: () => FabricObject }[] = [
    { name: 'no workers', setUp: () => setBandPool(null, true) },
    { name: 'a worker that fails to load', setUp: () => setBandPool(new BandPool(3, failingWorker('throw new Error("broken")'))) },
    { name: 'a worker that answers with an error', setUp: () => setBandPool(new BandPool(2, failingWorker('onmessage = (e) => postMessage({ id: e.data.id, error: "no" })'))) },
    { name: 'a worker that never answers and then dies', setUp: () => setBandPool(new BandPool(2, failingWorker('onmessage = () => { setTimeout(() => { throw new Error("late"); }, 50); }'))) },
    { name: 'an element only its own render draws', setUp: () => setBandPool(null), extra: () => rect({ left: 90, top: 60, shadow: new Shadow({ color: '#0008', blur: 6, offsetX: 4, offsetY: 3 }) }) },
  ];

  test.each(cases)('$name: the PNG is still exact', async ({ setUp, extra }) => {
    setUp();
    add([...board(24), ...(extra ? [extra()] : [])]);
    const region = contentBounds(canvas);
    const own = await pixelsOf(withBackground(canvas, '#123456', () => renderRegion(canvas, region, 2)));
    // Twice: a failure once must not break the next export either.
    for (let i = 0; i < 2; i++) {
      expect(firstDifference((await pixelsOf(await buildPNG(canvas, 'full', 2, '#123456'))).pixels, own.pixels)).toBe(-1);
    }
    setBandPool(null);
  });

  test('a text in a face the page has not loaded yet is left to the page', async () => {
    setBandPool(null);
    const late = document.createElement('style');
    late.textContent = "@font-face { font-family: 'Not Yet Loaded'; src: url('/editor/public/fonts/Merrowscript-Regular.ttf?late'); }";
    document.head.appendChild(late);
    try {
      add([rect({}), text('late', { fontFamily: "'Not Yet Loaded', serif" })]);
      // Used, so the page holds the face, but not loaded when the export starts.
      expect(await bandPng(canvas, contentBounds(canvas), 2, '#fff')).toBeNull();
    } finally {
      late.remove();
    }
  });
});

describe("a band's surface", () => {
  // The small picture the workers warm up on: its shapes lie in rows 20 to 75 of 96.
  const whole = warmUpJob('png');
  const band = (top: number, rows: number, paintedBottom: number, picture: Partial<BandJob> = {}): BandJob =>
    ({ ...whole, top, rows, paintedTop: 0, paintedBottom, first: top === 0, last: top + rows === whole.height, ...picture });
  const rowsOf = (px: Uint8ClampedArray, top: number, rows: number) => px.slice(top * whole.width * 4, (top + rows) * whole.width * 4);

  test('ends where the band\'s elements end, and its rows are the whole picture\'s rows', () => {
    const all = paintBand(whole, new BandSurface());
    // [band top, rows, lowest row its elements reach, rows the surface holds]
    const table: [number, number, number, number][] = [[0, 32, 80, 80], [32, 32, 80, 80], [64, 32, 96, 96], [0, 84, 80, 84], [50, 46, 120, 96]];
    for (const [top, rows, reach, held] of table) {
      const surface = new BandSurface();
      const px = paintBand(band(top, rows, reach), surface);
      expect([top, surface.rows]).toEqual([top, held]);
      expect(firstDifference(px, rowsOf(all, top, rows))).toBe(-1);
    }
  });

  test('a kept surface serves while it has the rows and no more than the picture', () => {
    const all = paintBand(whole, new BandSurface());
    const surface = new BandSurface();
    paintBand(band(64, 32, 96), surface);
    // Taller than the band needs, as tall as the picture: kept, and the rows it painted before are cleared.
    expect(firstDifference(paintBand(band(0, 32, 80), surface), rowsOf(all, 0, 32))).toBe(-1);
    expect(surface.rows).toBe(96);
    // Kept from a taller picture of the same width: its last rows would not cut what reaches past this one's.
    paintBand({ ...whole, height: 200, rows: 200, paintedBottom: 200 }, surface);
    expect(surface.rows).toBe(200);
    expect(firstDifference(paintBand(band(32, 32, 80), surface), rowsOf(all, 32, 32))).toBe(-1);
    expect(surface.rows).toBe(80);
    // Too short for the next band: made again.
    expect(firstDifference(paintBand(band(64, 32, 96), surface), rowsOf(all, 64, 32))).toBe(-1);
    expect(surface.rows).toBe(96);
  });
});
