// Test helper: a small decoder of 8-bit RGBA PNG files, every filter type, so that pixels compare exactly.
import { inflateSync } from 'fflate';

export interface Png {
  width: number;
  height: number;
  bitDepth: number;
  colourType: number;
  /** Every chunk's type in order, runs of IDAT as one. */
  layout: string[];
  idat: Uint8Array[];
  pixels: Uint8Array;
  /** Whether the zlib stream's closing Adler-32 is the checksum of its rows. */
  checksumHolds: boolean;
}

/** Adler-32, written plainly, to check the encoder's own. */
export function plainAdler32(data: Uint8Array): number {
  let a = 1;
  let b = 0;
  for (let i = 0; i < data.length; i++) {
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return ((b << 16) | a) >>> 0;
}

function paeth(a: number, b: number, c: number) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

/** A small decoder of 8-bit RGBA PNGs, every filter type, so that pixels compare exactly. */
export function decodePng(bytes: Uint8Array): Png {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const layout: string[] = [];
  const idat: Uint8Array[] = [];
  let width = 0;
  let height = 0;
  let bitDepth = 0;
  let colourType = 0;
  for (let at = 8; at < bytes.length;) {
    const len = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const data = bytes.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = view.getUint32(at + 8);
      height = view.getUint32(at + 12);
      bitDepth = data[8];
      colourType = data[9];
    }
    if (type === 'IDAT') idat.push(data);
    if (type !== 'IDAT' || layout[layout.length - 1] !== 'IDAT') layout.push(type);
    at += 12 + len;
  }
  const joined = new Uint8Array(idat.reduce((n, d) => n + d.length, 0));
  let o = 0;
  for (const d of idat) {
    joined.set(d, o);
    o += d.length;
  }
  const raw = inflateSync(joined.subarray(2, joined.length - 4));
  const tail = new DataView(joined.buffer, joined.byteOffset + joined.length - 4, 4).getUint32(0);
  const stride = width * 4;
  const pixels = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const x = raw[y * (stride + 1) + 1 + i];
      const a = i >= 4 ? pixels[y * stride + i - 4] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= 4 && y > 0 ? pixels[(y - 1) * stride + i - 4] : 0;
      const pred = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      pixels[y * stride + i] = (x + pred) & 0xff;
    }
  }
  return { width, height, bitDepth, colourType, layout, idat, pixels, checksumHolds: tail === plainAdler32(raw) };
}
