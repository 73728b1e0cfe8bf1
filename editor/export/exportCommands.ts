// What the App's export handlers and key commands run, given the engine.
import type { Canvas, FabricObject } from 'fabric';
import { exportDXF } from './dxfExport';
import { areaRegion } from './canvasRegions';
import {
  dxfToast, exportedToast, exportName, framesToast, pdfTooLargeToast, resolutionButtons, tooLargeToast,
  type ClipboardCopy, type ExportAreaChoice, type ExportFormat, type ExportResolution, type FrameExportKind, type PrintOutcome,
} from './exportOptions';
import { exportFramesPDF, exportFramesPNG, exportFramesPPTX, listFrames } from './frames';
import { copyImageToClipboard, exportPDF, exportPNG, exportSVG, printDrawing } from './imageExport';
import type { ExportRegion } from './region';
import { RenderTooLargeError, pictureFits } from './render';

/** An export the browser cannot make; its message is the toast, and the dialog stays open for another choice. */
export class ExportRefused extends Error {
  override name = 'ExportRefused';
}

/** The highest resolution below `resolution` at which every region fits the browser's canvas, or null. */
export function lowerFittingResolution(regions: readonly ExportRegion[], resolution: ExportResolution): ExportResolution | null {
  const lower = resolutionButtons.map((b) => b.value).filter((r) => r < resolution).sort((a, b) => b - a);
  return lower.find((r) => regions.every((g) => pictureFits(g, r))) ?? null;
}

/** Runs the export; a picture the browser cannot make refuses it with the message. */
async function refuseTooLarge<T>(message: () => string, job: () => T | Promise<T>): Promise<T> {
  try {
    return await job();
  } catch (e) {
    if (e instanceof RenderTooLargeError) throw new ExportRefused(message());
    throw e;
  }
}

const atLowerResolution = (resolution: ExportResolution, regions: () => readonly ExportRegion[]) => () =>
  tooLargeToast(resolution, lowerFittingResolution(regions(), resolution));
const asPdf = () => pdfTooLargeToast;

/** Shows the toast of a refused export and passes the failure on, so the dialog stays open. */
export async function reportRefusal<T>(job: Promise<T>, showToast: (msg: string) => void): Promise<T> {
  try {
    return await job;
  } catch (e) {
    if (e instanceof ExportRefused) showToast(e.message);
    throw e;
  }
}

/** The part of the engine the exports read. */
export interface ExportEngine {
  exportSource(): Canvas;
  bgHex(): string;
  getSelection(): FabricObject[];
}

/**
 * Runs one export of the dialog's choice and answers the toast to show, or
 * null without an engine. Failures are passed on: the dialog then stays open.
 */
export async function runExport(engine: ExportEngine | null, format: ExportFormat, area: ExportAreaChoice, resolution: ExportResolution, sceneName: string): Promise<string | null> {
  if (!engine) return null;
  const color = engine.bgHex();
  const name = exportName(sceneName);
  const canvas = engine.exportSource();
  switch (format) {
    case 'png':
      await refuseTooLarge(atLowerResolution(resolution, () => [areaRegion(canvas, area)]), () => exportPNG(canvas, area, resolution, name, color));
      break;
    case 'svg':
      exportSVG(canvas, name, color);
      break;
    case 'pdf':
      await refuseTooLarge(asPdf, () => exportPDF(canvas, area, name, color));
      break;
    case 'dxf': {
      const { exported, skipped } = await exportDXF(canvas, name);
      return dxfToast(exported, skipped);
    }
  }
  return exportedToast(name, format);
}

/** Runs one frame export; null (dialog stays open) without an engine or frames. */
export async function runFrameExport(engine: ExportEngine | null, kind: FrameExportKind, resolution: ExportResolution, sceneName: string): Promise<string | null> {
  if (!engine) return null;
  const canvas = engine.exportSource();
  const frames = listFrames(canvas);
  if (frames.length === 0) return null;
  const color = engine.bgHex();
  const name = exportName(sceneName);
  if (kind === 'png') {
    await refuseTooLarge(atLowerResolution(resolution, () => frames.map((f) => f.bounds)), () => exportFramesPNG(canvas, frames, name, resolution, color));
  }
  else if (kind === 'pdf') await refuseTooLarge(asPdf, () => exportFramesPDF(canvas, frames, name, color));
  else await exportFramesPPTX(canvas, frames, name, color);
  return framesToast(frames.length, kind);
}

/** Number of top-level frames, for the dialog's frames block. */
export const countFrames = (engine: ExportEngine | null): number => (engine ? engine.exportSource().getObjects().filter((o) => o.qpKind === 'frame').length : 0);

/** Ctrl+Shift+C: the whole drawing on the clipboard. */
export const copyDrawingImage = (engine: ExportEngine | null): Promise<ClipboardCopy> =>
  engine ? copyImageToClipboard(engine.exportSource(), engine.bgHex()) : Promise.resolve('blocked');

/**
 * Ctrl+P: prints the selection's region when something is selected, else the
 * drawing. A render that fails otherwise opens nothing, like a blocked window.
 */
export function printEngineDrawing(engine: ExportEngine | null, mode?: 'selection' | 'full'): PrintOutcome {
  if (!engine) return 'blocked';
  try {
    return printDrawing(engine.exportSource(), mode ?? (engine.getSelection().length > 0 ? 'selection' : 'full'), engine.bgHex());
  } catch {
    return 'blocked';
  }
}
