import { inflateSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { adler32, adler32Combine, deflateDifferenceBand, deflatePixelBand, joinBands, pngChunk, type DeflatedBand } from './bandStream';
import { splitRows } from '../../../export/pdfRaster';

function noise(n: number, seed: number): Uint8Array {
  const out = new Uint8Array(n);
  let s = seed;
  for (let i = 0; i < n; i++) {
    s = (s * 1103515245 + 12345) >>> 0;
    out[i] = s >>> 24;
  }
  return out;
}

/**
 * A picture of noise with runs of one colour of the given lengths on every row (short and long
 * runs take different checksum sums, long ones are cut into several matches), a run of one
 * colour differing in alpha only, and rows that repeat the row above.
 */
function picture(width: number, rows: number, run: number, seed: number): Uint8Array {
  const px = noise(width * rows * 4, seed);
  const words = new Uint32Array(px.buffer);
  for (let y = 0; y < rows; y++) {
    const row = y * width;
    if (y % 5 === 3) {
      words.copyWithin(row, row - width, row);
      continue;
    }
    for (let x = 1; x + run <= width; x += run + 7) words.fill(words[row + x], row + x, row + x + run);
    if (y % 4 === 1) for (let x = 0; x < width; x++) words[row + x] = (words[row + x] & 0xffffff) | (x % 9 < 5 ? 0xff000000 : 0x7f000000);
  }
  return px;
}

/** The picture cut into `bands` bands of rows, each deflated by `deflate`, joined as the export joins them. */
function banded(px: Uint8Array, width: number, bands: number, deflate: (band: Uint8Array, first: boolean, last: boolean) => DeflatedBand) {
  const rows = px.length / (width * 4);
  const per = Math.ceil(rows / bands);
  const out: DeflatedBand[] = [];
  for (let y = 0; y < rows; y += per) {
    const end = Math.min(rows, y + per);
    out.push(deflate(px.subarray(y * width * 4, end * width * 4), y === 0, end === rows));
  }
  return { bands: out, stream: joinBands(out) };
}

/** Unfiltered PNG rows, written plainly. */
function pngRows(px: Uint8Array, width: number): Uint8Array {
  const stride = width * 4;
  const rows = px.length / stride;
  const out = new Uint8Array(rows * (stride + 1));
  for (let y = 0; y < rows; y++) out.set(px.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
  return out;
}

const cases = [
  { name: 'one pixel', width: 1, rows: 1, bands: 1, run: 1 },
  { name: 'runs of 2 pixels, a band per row', width: 9, rows: 6, bands: 6, run: 2 },
  { name: 'runs just under and over the long-run sums', width: 70, rows: 23, bands: 4, run: 15 },
  { name: 'runs of 16', width: 70, rows: 23, bands: 3, run: 16 },
  { name: 'runs around the longest match (64.5 pixels)', width: 300, rows: 17, bands: 2, run: 65 },
  { name: 'runs far over the longest match', width: 1200, rows: 12, bands: 5, run: 1000 },
  { name: 'rows longer than the window: no repeat of the row above', width: 8200, rows: 9, bands: 2, run: 3000 },
];

describe('picture rows deflated in bands and joined into one zlib stream', () => {
  it.each(cases)('PNG rows, straight from the pixels: $name', ({ width, rows, bands, run }) => {
    const px = picture(width, rows, run, width + rows);
    // Node's zlib checks the Adler-32 at the end, so a wrong band checksum or a wrong join throws here.
    const out = inflateSync(banded(px, width, bands, (b, first, last) => deflatePixelBand(b, width, first, last)).stream);
    expect(Buffer.compare(out, Buffer.from(pngRows(px, width)))).toBe(0);
  });

  it.each(cases)('PDF rows, the same as the page makes them: $name', ({ width, rows, bands, run }) => {
    const px = picture(width, rows, run, width * rows);
    const own = splitRows(new Uint8ClampedArray(px.buffer), width, rows);
    for (const alpha of [false, true]) {
      const out = inflateSync(banded(px, width, bands, (b, first, last) => deflateDifferenceBand(b, width, alpha, first, last)).stream);
      expect(Buffer.compare(out, Buffer.from(alpha ? own.alpha! : own.rgb))).toBe(0);
    }
  });

  it('ends a band that is not the last on a byte boundary, with the empty stored block', () => {
    const px = picture(40, 3, 5, 1);
    for (const band of [deflatePixelBand(px, 40, true, false), deflateDifferenceBand(px, 40, false, false, false), deflateDifferenceBand(px, 40, true, true, false)]) {
      expect([...band.data.subarray(band.data.length - 4)]).toEqual([0, 0, 0xff, 0xff]);
    }
  });

  it('codes flat rows in a small fraction of their size', () => {
    // A flat row costs its filter byte, a first pixel and a few repeats, whatever its length.
    const px = new Uint8Array(401 * 300 * 4).fill(255);
    expect(deflatePixelBand(px, 401, true, true).data.length).toBeLessThan(px.length / 50);
    expect(deflateDifferenceBand(px, 401, false, true, true).data.length).toBeLessThan(px.length / 50);
  });

  it('joins checksums of runs like one checksum over both', () => {
    const data = noise(70000, 3);
    for (const cut of [0, 1, 5552, 65521, 69999, 70000]) {
      const a = adler32(data.subarray(0, cut));
      const b = adler32(data.subarray(cut));
      expect(adler32Combine(a, b, data.length - cut)).toBe(adler32(data));
    }
  });

  it('writes chunks with the CRC of type and data', () => {
    expect([...pngChunk('IEND', new Uint8Array(0))]).toEqual([0, 0, 0, 0, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82]);
  });
});
