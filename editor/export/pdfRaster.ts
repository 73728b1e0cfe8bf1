// A drawn picture as a PDF image: its pixels deflated once, natively, and embedded as they are,
// so the PDF file holds them as they are, neither decoding a PNG nor compressing them again.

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
  const rows = new PdfRows(width, height);
  rows.add(px, 0, height);
  return rows.done();
}

/**
 * The rows of a picture, filled band by band: each band's pixels are read while they are fresh
 * from the canvas, and no copy of the whole picture's pixels is ever held.
 */
export class PdfRows {
  readonly rgb: Uint8Array;
  private alpha: Uint8Array | null = null;

  constructor(
    private readonly width: number,
    private readonly height: number,
    /** Alpha rows from the first row on, for a band whose neighbours may need them. */
    withAlpha = false,
  ) {
    this.rgb = new Uint8Array((width * 3 + 1) * height);
    if (withAlpha) this.alpha = new Uint8Array((width + 1) * height);
  }

  /** The rows from `top` on, `count` of them, from their RGBA pixels; whether every one of them is opaque. */
  add(px: Uint8ClampedArray, top: number, count: number): boolean {
    const width = this.width;
    // One read per pixel: R, G, B and A are its bytes from the lowest (the byte order of every
    // machine the editor runs on); a byte array takes each difference modulo 256.
    const words = new Uint32Array(px.buffer, px.byteOffset, width * count);
    const rgb = this.rgb;
    let opaque = true;
    let o = (width * 3 + 1) * top;
    let p = 0;
    for (let y = 0; y < count; y++) {
      rgb[o++] = 1;
      let before = 0;
      for (let x = 0; x < width; x++) {
        const v = words[p++];
        rgb[o++] = (v & 255) - (before & 255);
        rgb[o++] = ((v >>> 8) & 255) - ((before >>> 8) & 255);
        rgb[o++] = ((v >>> 16) & 255) - ((before >>> 16) & 255);
        if (v < 0xff000000) opaque = false;
        before = v;
      }
    }
    if (!opaque && !this.alpha) this.alpha = opaqueRows(width, this.height);
    if (this.alpha) alphaRows(this.alpha, words, width, top, count);
    return opaque;
  }

  done(): { rgb: Uint8Array; alpha: Uint8Array | null } {
    return { rgb: this.rgb, alpha: this.alpha };
  }
}

/** Alpha rows of a picture whose every pixel is opaque. */
function opaqueRows(width: number, height: number): Uint8Array {
  const alpha = new Uint8Array((width + 1) * height);
  for (let y = 0; y < height; y++) {
    alpha[y * (width + 1)] = 1;
    alpha[y * (width + 1) + 1] = 255;
  }
  return alpha;
}

function alphaRows(alpha: Uint8Array, words: Uint32Array, width: number, top: number, count: number) {
  let a = (width + 1) * top;
  let p = 0;
  for (let y = 0; y < count; y++) {
    alpha[a++] = 1;
    let before = 0;
    for (let x = 0; x < width; x++) {
      const v = words[p++] >>> 24;
      alpha[a++] = v - before;
      before = v;
    }
  }
}

/** A deflate stream fed piece by piece while the next rows are made; `end` answers all of it. */
class Deflater {
  private readonly writer: WritableStreamDefaultWriter<Uint8Array<ArrayBuffer>>;
  private readonly out: Promise<ArrayBuffer>;
  private writes: Promise<void>[] = [];

  constructor() {
    const stream = new CompressionStream('deflate');
    this.writer = stream.writable.getWriter();
    this.out = new Response(stream.readable).arrayBuffer();
  }

  /** `bytes` must stay as they are until `end` has answered. */
  write(bytes: Uint8Array) {
    if (!bytes.length) return;
    const written = this.writer.write(bytes as Uint8Array<ArrayBuffer>);
    // A failure is answered by `end`; until then it is not an unhandled one.
    written.catch(() => undefined);
    this.writes.push(written);
  }

  async end(): Promise<Uint8Array> {
    this.writes.push(this.writer.close());
    const [out] = await Promise.all([this.out, ...this.writes]);
    return new Uint8Array(out);
  }
}

/** Rows of pixels read from the canvas at a time. */
const BAND = 128;

/** The picture's pixels deflated for a PDF image. */
export async function pdfRaster(picture: HTMLCanvasElement): Promise<PdfRaster> {
  const { width, height } = picture;
  const ctx = picture.getContext('2d');
  if (!ctx) throw new Error('The picture has no 2-D context');
  const split = new PdfRows(width, height);
  const rgb = new Deflater();
  let alpha: Deflater | null = null;
  let alphaSent = 0;
  for (let top = 0; top < height; top += BAND) {
    const count = Math.min(BAND, height - top);
    split.add(ctx.getImageData(0, top, width, count).data, top, count);
    // Each band's rows go to the streams as soon as they are made, so deflating runs beside reading.
    rgb.write(split.rgb.subarray((width * 3 + 1) * top, (width * 3 + 1) * (top + count)));
    const rows = split.done().alpha;
    if (rows) {
      alpha ??= new Deflater();
      const end = (width + 1) * (top + count);
      alpha.write(rows.subarray(alphaSent, end));
      alphaSent = end;
    }
  }
  const [rgbOut, alphaOut] = await Promise.all([rgb.end(), alpha ? alpha.end() : Promise.resolve(null)]);
  return { width, height, rgb: rgbOut, alpha: alphaOut };
}
