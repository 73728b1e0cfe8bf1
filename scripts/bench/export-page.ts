// Export bench, run in Chromium by scripts/bench-export.mjs: PNG at 2x and PDF of a 5,000-element drawing.
import { Rect } from 'fabric';
import { CanvasEngine } from '../../editor/engine/index';
import { contentBounds } from '../../editor/export/canvasRegions';
import { bandPdfRaster, bandPng, lastBandSplit, prepareBandWorkers, type BandSplit } from '../../editor/export/bandExport';
import { pdfPageSize } from '../../editor/export/pdfPage';
import { rasterPdf } from '../../editor/export/rasterPdf';
import { pdfRaster } from '../../editor/export/pdfRaster';
import { renderRegion, renderRegionCanvas, withBackground } from '../../editor/export/render';

const ELEMENTS = 5000;
const RUNS = 3;

function median(xs: number[]) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

/** Lets the live view's redraw that an export asks for run before the next one is timed. */
const settle = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

function time<T>(step: () => T): [number, T] {
  const t0 = performance.now();
  const out = step();
  return [performance.now() - t0, out];
}

async function run() {
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  // A mix like a busy board: clean and hand-drawn rectangles and ellipses in a 100 × 50 grid.
  const tools = ['rect', 'circle'] as const;
  for (let i = 0; i < ELEMENTS; i++) {
    const x = (i % 100) * 40;
    const y = Math.floor(i / 100) * 28;
    engine.tool = tools[i % 2];
    engine.style.sloppiness = (i % 3 === 0 ? 1 : 0) as 0 | 1;
    engine.style.fill = i % 4 === 0 ? '#3b82f6' : 'none';
    const el = engine.makeShape(x, y, 30, 20, false);
    if (!el) continue;
    el.set({ qpId: `e${i}`.padEnd(8, '_'), qpKind: tools[i % 2] });
    engine.canvas.add(el);
    engine.placeAtBox(el, x, y);
  }
  // Keep one plain rect so the drawing never depends on the tools alone.
  engine.canvas.add(new Rect({ left: 0, top: 0, width: 1, height: 1, qpId: 'anchor__', qpKind: 'rect' }));
  engine.canvas.renderAll();
  const region = contentBounds(engine.canvas);
  const bg = engine.bgHex();

  const draw: number[] = [];
  const png: number[] = [];
  const pdf: number[] = [];
  const pngBands: number[] = [];
  const pdfBands: number[] = [];
  let pngBytes = 0;
  let pdfBytes = 0;
  let pngBandBytes = 0;
  let pdfBandBytes = 0;
  let pngSplit: BandSplit | null = null;
  let pdfSplit: (BandSplit & { writer: number }) | null = null;
  // As the export dialog does when it opens: the workers start while the user chooses, here a second.
  prepareBandWorkers();
  await new Promise((done) => setTimeout(done, 1000));
  // The page's own way (Copy as PNG, Print, and every fallback) and the banded way, in turns.
  for (let r = 0; r < RUNS; r++) {
    await settle();
    draw.push(time(() => withBackground(engine.canvas, bg, () => renderRegionCanvas(engine.canvas, region, 2)))[0]);
    await settle();
    const [tPng, url] = time(() => withBackground(engine.canvas, bg, () => renderRegion(engine.canvas, region, 2)));
    png.push(tPng);
    pngBytes = Math.round((url.length - url.indexOf(',') - 1) * 0.75);
    await settle();
    const t0 = performance.now();
    const raster = await pdfRaster(withBackground(engine.canvas, bg, () => renderRegionCanvas(engine.canvas, region, 2)));
    const bytes = await rasterPdf(raster, pdfPageSize(region.width, region.height));
    pdf.push(performance.now() - t0);
    pdfBytes = bytes.length;

    // Both ways from the region found once, as the page's way above is timed.
    await settle();
    const t1 = performance.now();
    const file = await bandPng(engine.canvas, region, 2, bg);
    pngBands.push(performance.now() - t1);
    if (!file) throw new Error('the PNG was not painted in bands');
    pngBandBytes = file.size;
    pngSplit = lastBandSplit();
    await settle();
    const t2 = performance.now();
    const banded = await bandPdfRaster(engine.canvas, region, 2, bg);
    if (!banded) throw new Error('the PDF picture was not painted in bands');
    const t3 = performance.now();
    const pdfFile = await rasterPdf(banded, pdfPageSize(region.width, region.height));
    pdfBands.push(performance.now() - t2);
    pdfBandBytes = pdfFile.length;
    pdfSplit = { ...lastBandSplit()!, writer: performance.now() - t3 };
  }
  // Where the time of the main-thread way goes, once: recording the drawing, its lazy raster
  // (forced by a one-pixel read), reading every pixel, the browser's PNG encoding, and the PDF's steps.
  const [tRecord, pic] = time(() => withBackground(engine.canvas, bg, () => renderRegionCanvas(engine.canvas, region, 2)));
  const pctx = pic.getContext('2d')!;
  const [tRaster] = time(() => pctx.getImageData(0, 0, 1, 1));
  const [tRead] = time(() => pctx.getImageData(0, 0, pic.width, pic.height));
  const [tEncode] = time(() => pic.toDataURL('image/png'));
  const tr0 = performance.now();
  const raster = await pdfRaster(pic);
  const tRows = performance.now() - tr0;
  const tw0 = performance.now();
  await rasterPdf(raster, pdfPageSize(region.width, region.height));
  const tWriter = performance.now() - tw0;
  const split = { record: tRecord, raster: tRaster, read: tRead, encode: tEncode, pdfRows: tRows, pdfWriter: tWriter };
  return {
    elements: engine.canvas.getObjects().length,
    width: Math.floor(region.width * 2),
    height: Math.floor(region.height * 2),
    draw: median(draw),
    png: median(png),
    pdf: median(pdf),
    pngBytes,
    pdfBytes,
    pngBands: median(pngBands), pngBandRuns: pngBands,
    pdfBands: median(pdfBands),
    pngBandBytes,
    pdfBandBytes,
    pngSplit,
    pdfSplit,
    split,
  };
}

run().then(
  (r) => ((window as unknown as { __bench: unknown }).__bench = r),
  (e: unknown) => ((window as unknown as { __bench: unknown }).__bench = { error: String(e) }),
);
