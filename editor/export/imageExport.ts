// The drawing as PNG, SVG, PDF, clipboard picture and printout.
import { Pattern, type FabricObject, type StaticCanvas } from 'fabric';
import { bandPdfRaster, bandPng } from './bandExport';
import { areaRegion, contentBounds, isOverlayObject, type ExportArea } from './canvasRegions';
import { dataUrlToBytes, downloadFile } from './download';
import { pdfPageSize } from './pdfPage';
import { rasterPdf } from './rasterPdf';
import { printDocument } from './printDocument';
import { pdfRaster } from './pdfRaster';
import { RenderTooLargeError, allObjects, pictureFits, renderRegion, renderRegionCanvas, withBackground } from './render';
import type { ClipboardCopy, PrintOutcome } from './exportOptions';
import { insertBackground, patternElement, svgNumber, xmlSafe } from './svgText';
import type { ExportRegion } from './region';

/** Pixels per scene unit of every raster export but the PNG file. */
export const FIXED_MULTIPLIER = 2;

function renderWithBackground(canvas: StaticCanvas, region: ExportRegion, multiplier: number, color: string | null | undefined): string {
  return withBackground(canvas, color, () => renderRegion(canvas, region, multiplier));
}

/** The PNG file of the area, painted by workers where they can, else on the page. */
export async function buildPNG(canvas: StaticCanvas, area: ExportArea, multiplier: number, color: string | null | undefined): Promise<Blob | string> {
  const region = areaRegion(canvas, area);
  return (await bandPng(canvas, region, multiplier, color)) ?? renderWithBackground(canvas, region, multiplier, color);
}

export async function exportPNG(canvas: StaticCanvas, area: ExportArea, multiplier: number, baseName: string, color: string | null | undefined): Promise<void> {
  downloadFile(await buildPNG(canvas, area, multiplier, color), `${baseName}.png`);
}

/** Overlays are marked left out of the SVG for the duration of one build. */
function withoutOverlays<T>(canvas: StaticCanvas, step: () => T): T {
  const marked: FabricObject[] = [];
  for (const obj of canvas.getObjects()) {
    if (isOverlayObject(obj) && !obj.excludeFromExport) {
      obj.excludeFromExport = true;
      marked.push(obj);
    }
  }
  try {
    return step();
  } finally {
    for (const obj of marked) obj.excludeFromExport = false;
  }
}

type PatternSVG = (size: { width: number; height: number }) => string;

/**
 * Hatch fills are bitmaps drawn smaller through a scaling pattern transform;
 * for one build their SVG is written at the size the canvas shows them.
 */
function withTruePatternSizes<T>(canvas: StaticCanvas, step: () => T): T {
  const patched: Pattern[] = [];
  for (const obj of allObjects(canvas.getObjects())) {
    const fill = obj.fill;
    if (!(fill instanceof Pattern) || patched.includes(fill)) continue;
    const t = fill.patternTransform;
    if (!t || t[1] !== 0 || t[2] !== 0 || t[4] !== 0 || t[5] !== 0) continue;
    const source = fill.source as { width: number; height: number };
    const own: PatternSVG = ({ width, height }) => patternElement({
      id: String(fill.id),
      href: fill.sourceToString(),
      sourceWidth: source.width,
      sourceHeight: source.height,
      offsetX: fill.offsetX,
      offsetY: fill.offsetY,
      repeat: fill.repeat,
      scaleX: t[0],
      scaleY: t[3],
    }, width, height);
    (fill as unknown as { toSVG: PatternSVG }).toSVG = own;
    patched.push(fill);
  }
  try {
    return step();
  } finally {
    for (const p of patched) delete (p as unknown as { toSVG?: PatternSVG }).toSVG;
  }
}

/** The SVG text of the whole drawing in scene coordinates; texts and attributes hold only what XML allows. */
export function buildSVG(canvas: StaticCanvas, color: string | null | undefined): string {
  const region = contentBounds(canvas);
  const svg = withoutOverlays(canvas, () => withTruePatternSizes(canvas, () =>
    canvas.toSVG({
      viewBox: { x: region.left, y: region.top, width: region.width, height: region.height },
      width: svgNumber(region.width),
      height: svgNumber(region.height),
    })),
  );
  return xmlSafe(insertBackground(svg, region, color));
}

export function exportSVG(canvas: StaticCanvas, baseName: string, color: string | null | undefined): void {
  downloadFile(new Blob([buildSVG(canvas, color)], { type: 'image/svg+xml' }), `${baseName}.svg`);
}

export async function buildDrawingPDF(canvas: StaticCanvas, area: ExportArea, color: string | null | undefined): Promise<Uint8Array<ArrayBuffer>> {
  const region = areaRegion(canvas, area);
  const raster = (await bandPdfRaster(canvas, region, FIXED_MULTIPLIER, color))
    ?? await pdfRaster(withBackground(canvas, color, () => renderRegionCanvas(canvas, region, FIXED_MULTIPLIER)));
  return rasterPdf(raster, pdfPageSize(region.width, region.height));
}

export async function exportPDF(canvas: StaticCanvas, area: ExportArea, baseName: string, color: string | null | undefined): Promise<void> {
  const bytes = await buildDrawingPDF(canvas, area, color);
  downloadFile(new Blob([bytes], { type: 'application/pdf' }), `${baseName}.pdf`);
}

/**
 * The picture of the region at 2x, or null when it is too large. The size is checked before
 * the drawing starts: a browser may draw a picture far past what it can hand on, for seconds.
 */
function fixedPicture(canvas: StaticCanvas, region: ExportRegion, color: string | null | undefined): string | null {
  if (!pictureFits(region, FIXED_MULTIPLIER)) return null;
  try {
    return renderWithBackground(canvas, region, FIXED_MULTIPLIER, color);
  } catch (e) {
    if (e instanceof RenderTooLargeError) return null;
    throw e;
  }
}

/** The whole drawing at 2x onto the system clipboard; every failure but the size is a blocked clipboard. */
export async function copyImageToClipboard(canvas: StaticCanvas, color: string | null | undefined): Promise<ClipboardCopy> {
  try {
    const url = fixedPicture(canvas, contentBounds(canvas), color);
    if (!url) return 'tooLarge';
    const blob = new Blob([dataUrlToBytes(url)], { type: 'image/png' });
    await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })]);
    return 'copied';
  } catch {
    return 'blocked';
  }
}

export type PrintMode = 'full' | 'selection';

/** Opens a window that shows the picture and prints it once it has loaded. */
export function printDrawing(canvas: StaticCanvas, mode: PrintMode, color: string | null | undefined): PrintOutcome {
  const url = fixedPicture(canvas, areaRegion(canvas, mode), color);
  if (!url) return 'tooLarge';
  const win = window.open('', '_blank');
  if (!win) return 'blocked';
  win.document.open();
  win.document.write(printDocument(url));
  win.document.close();
  return 'opened';
}
