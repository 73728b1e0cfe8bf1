// Bands of picture rows deflated apart and joined into one zlib stream: each band but the last
// ends on a byte boundary (a sync flush), and the stream's Adler-32 is joined from the bands' own.
// PNG files and PDF images both hold their rows in one such stream.
import { deflateDifferenceRows, deflatePixelRows } from './rowDeflate';

const ADLER_BASE = 65521;
// The most bytes summed before the sums must be reduced to stay below 2^32.
const ADLER_NMAX = 5552;

export function adler32(data: Uint8Array, start = 1): number {
  let a = start & 0xffff;
  let b = start >>> 16;
  const n = data.length;
  for (let i = 0; i < n;) {
    const end = Math.min(i + ADLER_NMAX, n);
    for (; i < end; i++) {
      a += data[i];
      b += a;
    }
    a %= ADLER_BASE;
    b %= ADLER_BASE;
  }
  return ((b << 16) | a) >>> 0;
}

/** The Adler-32 of two runs of bytes one after the other, from each run's own. */
export function adler32Combine(first: number, second: number, secondLength: number): number {
  const rem = secondLength % ADLER_BASE;
  const a1 = first & 0xffff;
  const b1 = first >>> 16;
  const a2 = second & 0xffff;
  const b2 = second >>> 16;
  const a = (a1 + a2 + ADLER_BASE - 1) % ADLER_BASE;
  const b = (b1 + b2 + rem * a1 + ADLER_BASE - rem) % ADLER_BASE;
  return ((b << 16) | a) >>> 0;
}

let crcTable: Uint32Array | null = null;

function table(): Uint32Array {
  if (crcTable) return crcTable;
  crcTable = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }
  return crcTable;
}

export function crc32(data: Uint8Array, start = 0, end = data.length): number {
  const t = table();
  let c = 0xffffffff;
  for (let i = start; i < end; i++) c = t[(c ^ data[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** A PNG chunk of the type and data, with its length and CRC. */
export function pngChunk(type: string, data: Uint8Array): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out, 4, 8 + data.length));
  return out;
}

/** One band's deflated rows: the zlib header before the first band's, and the Adler-32 of its rows with their count. */
export interface DeflatedBand {
  data: Uint8Array;
  adler: number;
  length: number;
}

// The zlib header of a deflate stream with a 32 KB window and no preset dictionary.
const ZLIB_HEADER = [0x78, 0x01];

/** Unfiltered RGBA rows of `width` pixels, straight from the pixels, as band `first`/`last` of a stream. */
export function deflatePixelBand(rgba: Uint8Array | Uint8ClampedArray, width: number, first: boolean, last: boolean): DeflatedBand {
  const head = first ? ZLIB_HEADER.length : 0;
  // The rows are written after room for the header, so the band is not copied again.
  const rows = width > 0 ? rgba.length / (width * 4) : 0;
  const room = new Uint8Array(Math.ceil(((rgba.length + rows) * 9) / 8) + 16 + head);
  const { bytes, adler } = deflatePixelRows(rgba, width, last, room.subarray(head));
  if (first) room.set(ZLIB_HEADER);
  return { data: room.subarray(0, head + bytes.length), adler, length: rgba.length + rows };
}

/** A PDF image's RGB rows (or its alpha rows) of the RGBA pixels, as band `first`/`last` of a stream. */
export function deflateDifferenceBand(rgba: Uint8Array | Uint8ClampedArray, width: number, alpha: boolean, first: boolean, last: boolean): DeflatedBand {
  const { bytes, adler } = deflateDifferenceRows(rgba, width, alpha, last);
  const head = first ? ZLIB_HEADER.length : 0;
  const data = new Uint8Array(head + bytes.length);
  if (first) data.set(ZLIB_HEADER);
  data.set(bytes, head);
  const rows = width > 0 ? rgba.length / (width * 4) : 0;
  return { data, adler, length: rows * (width * (alpha ? 1 : 3) + 1) };
}

/** The Adler-32 that ends the stream of the bands, top first, as its 4 bytes. */
export function joinedCheck(bands: readonly DeflatedBand[]): Uint8Array<ArrayBuffer> {
  let adler = 1;
  bands.forEach((b, i) => (adler = i === 0 ? b.adler : adler32Combine(adler, b.adler, b.length)));
  const out = new Uint8Array(4);
  new DataView(out.buffer).setUint32(0, adler);
  return out;
}

/** The whole zlib stream of the bands, top first. */
export function joinBands(bands: readonly DeflatedBand[]): Uint8Array<ArrayBuffer> {
  const check = joinedCheck(bands);
  const out = new Uint8Array(bands.reduce((n, b) => n + b.data.length, 0) + check.length);
  let o = 0;
  for (const b of bands) {
    out.set(b.data, o);
    o += b.data.length;
  }
  out.set(check, o);
  return out;
}
