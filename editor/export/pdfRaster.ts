// A drawn picture as a PDF image: its pixels deflated once, natively, and embedded as they are,
// so the PDF writer neither decodes a PNG nor compresses the pixels again.
import type { jsPDF } from 'jspdf';

/** Pixels ready for a PDF image: deflated rows of RGB (and of alpha when any pixel is not opaque). */
export interface PdfRaster {
  width: number;
  height: number;
  rgb: Uint8Array;
  alpha: Uint8Array | null;
}

/**
 * Rows as the PNG predictor reads them: a filter byte before each row, 1 (each sample less the
 * one a pixel before), which turns runs of one colour into zeros that deflate quickly.
 */
export function splitRows(px: Uint8ClampedArray, width: number, height: number): { rgb: Uint8Array; alpha: Uint8Array | null } {
  const rgb = new Uint8Array((width * 3 + 1) * height);
  const alpha = new Uint8Array((width + 1) * height);
  let opaque = true;
  let o = 0;
  let a = 0;
  let p = 0;
  for (let y = 0; y < height; y++) {
    rgb[o++] = 1;
    alpha[a++] = 1;
    let r0 = 0, g0 = 0, b0 = 0, a0 = 0;
    for (let x = 0; x < width; x++, p += 4) {
      const r = px[p], g = px[p + 1], b = px[p + 2], v = px[p + 3];
      rgb[o++] = r - r0;
      rgb[o++] = g - g0;
      rgb[o++] = b - b0;
      alpha[a++] = v - a0;
      r0 = r; g0 = g; b0 = b; a0 = v;
      if (v !== 255) opaque = false;
    }
  }
  return { rgb, alpha: opaque ? null : alpha };
}

async function deflate(bytes: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([bytes as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/** The picture's pixels deflated for a PDF image. */
export async function pdfRaster(picture: HTMLCanvasElement): Promise<PdfRaster> {
  const { width, height } = picture;
  const ctx = picture.getContext('2d');
  if (!ctx) throw new Error('The picture has no 2-D context');
  const rows = splitRows(ctx.getImageData(0, 0, width, height).data, width, height);
  const [rgb, alpha] = await Promise.all([deflate(rows.rgb), rows.alpha ? deflate(rows.alpha) : Promise.resolve(null)]);
  return { width, height, rgb, alpha };
}

const FORMAT = 'DEFLATEDROWS';
const rasters = new WeakMap<Uint8Array, PdfRaster>();

function binary(bytes: Uint8Array): string {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return s;
}

/** The writer asks a processor named after the format for the image record it embeds. */
export function registerRasterFormat(pdf: typeof jsPDF): void {
  (pdf.API as unknown as Record<string, unknown>)[`process${FORMAT}`] = processRaster;
}

function processRaster(data: Uint8Array, index: number, alias: string) {
  const r = rasters.get(data);
  if (!r) throw new Error('Unknown picture');
  const rows = `/BitsPerComponent 8 /Columns ${r.width}`;
  return {
    alias, index, data: binary(r.rgb), width: r.width, height: r.height,
    filter: 'FlateDecode', predictor: 15, decodeParameters: `/Predictor 15 /Colors 3 ${rows}`,
    bitsPerComponent: 8, colorSpace: 'DeviceRGB',
    ...(r.alpha ? { sMask: binary(r.alpha), sMaskBitsPerComponent: 8 } : {}),
  };
}

/** Puts the picture on the current page of `doc` at (0, 0, width, height) in page units. */
export function addRaster(doc: jsPDF, r: PdfRaster, alias: string, width: number, height: number) {
  rasters.set(r.rgb, r);
  doc.addImage(r.rgb, FORMAT, 0, 0, width, height, alias);
}
