// Frames exported as slides: a PNG archive, PDF pages or presentation slides.
import type { FabricObject, StaticCanvas } from 'fabric';
import { loadCodec } from './codec';
import { dataUrlToBytes, downloadFile } from './download';
import { archiveEntryName, distinctNames, frameDisplayName, frameOrderIndex, slideBackground, slideFit, sortByIndex, SLIDE_H, SLIDE_W } from './frameMath';
import { buildPdf } from './pdfWriter';
import { renderRegion, withBackground } from './render';
import { withMomentaryValue } from '../engine/history/momentaryValues';
import type { ExportRegion } from './region';

export interface FrameRecord {
  obj: FabricObject;
  name: string;
  index: number;
  bounds: ExportRegion;
}

export const SLIDE_LAYOUT = 'QP_16x9';
const FRAME_MULTIPLIER = 2;

/** The top-level frames in slide order. */
export function listFrames(canvas: StaticCanvas): FrameRecord[] {
  const frames = canvas
    .getObjects()
    .filter((o) => o.qpKind === 'frame')
    .map((obj) => {
      obj.setCoords();
      const { left, top, width, height } = obj.getBoundingRect();
      return { obj, name: frameDisplayName(obj.qpFrameName), index: frameOrderIndex(obj.qpFrameIndex), bounds: { left, top, width, height } };
    });
  return sortByIndex(frames);
}

/** A render of the region with every top-level frame outline hidden. */
export function renderFrameRegion(canvas: StaticCanvas, region: ExportRegion, multiplier: number, color: string | null | undefined): string {
  const frames = canvas.getObjects().filter((o) => o.qpKind === 'frame');
  try {
    return withMomentaryValue(frames, 'visible', false, () => withBackground(canvas, color, () => renderRegion(canvas, region, multiplier)));
  } finally {
    canvas.requestRenderAll();
  }
}

export async function buildFramesZip(canvas: StaticCanvas, frames: readonly FrameRecord[], baseName: string, multiplier: number, color: string | null | undefined): Promise<Uint8Array> {
  const { zipSync } = await loadCodec();
  const names = distinctNames(frames.map((f) => archiveEntryName(baseName, f.name)));
  const entries: Record<string, [Uint8Array, { level: 6 }]> = {};
  frames.forEach((f, i) => {
    entries[names[i]] = [dataUrlToBytes(renderFrameRegion(canvas, f.bounds, multiplier, color)), { level: 6 }];
  });
  return zipSync(entries);
}

export async function exportFramesPNG(canvas: StaticCanvas, frames: readonly FrameRecord[], baseName: string, multiplier: number, color: string | null | undefined): Promise<void> {
  const bytes = await buildFramesZip(canvas, frames, baseName, multiplier, color);
  downloadFile(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'application/zip' }), `${baseName}-frames.zip`);
}

export function buildFramesPdf(canvas: StaticCanvas, frames: readonly FrameRecord[], color: string | null | undefined): Promise<Uint8Array<ArrayBuffer>> {
  return buildPdf(frames.length, (i) => ({
    width: frames[i].bounds.width,
    height: frames[i].bounds.height,
    png: renderFrameRegion(canvas, frames[i].bounds, FRAME_MULTIPLIER, color),
  }));
}

export async function exportFramesPDF(canvas: StaticCanvas, frames: readonly FrameRecord[], baseName: string, color: string | null | undefined): Promise<void> {
  const bytes = await buildFramesPdf(canvas, frames, color);
  downloadFile(new Blob([bytes], { type: 'application/pdf' }), `${baseName}-slides.pdf`);
}

export async function buildFramesPptx(canvas: StaticCanvas, frames: readonly FrameRecord[], color: string | null | undefined): Promise<Blob> {
  const { default: PptxGenJS } = await import('pptxgenjs');
  const pptx = new PptxGenJS();
  pptx.defineLayout({ name: SLIDE_LAYOUT, width: SLIDE_W, height: SLIDE_H });
  pptx.layout = SLIDE_LAYOUT;
  const bg = slideBackground(color);
  for (const frame of frames) {
    const slide = pptx.addSlide();
    if (bg) slide.background = { color: bg };
    const data = renderFrameRegion(canvas, frame.bounds, FRAME_MULTIPLIER, color);
    const fit = slideFit(frame.bounds.width, frame.bounds.height);
    slide.addImage({ data, x: fit.x, y: fit.y, w: fit.w, h: fit.h });
  }
  return (await pptx.write({ outputType: 'blob' })) as Blob;
}

export async function exportFramesPPTX(canvas: StaticCanvas, frames: readonly FrameRecord[], baseName: string, color: string | null | undefined): Promise<void> {
  downloadFile(await buildFramesPptx(canvas, frames, color), `${baseName}-slides.pptx`);
}
