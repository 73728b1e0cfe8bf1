// A deflate writer for picture rows: fixed Huffman codes, literals and repeats
// of the pixel to the left or the row above. A drawing is mostly flat areas
// and edges straight down, which these two repeats code in one scan at a small
// cost per byte, several times faster than a general matcher in script.

// Fixed-code literal/length symbols, bit-reversed for the least-significant-first stream.
const LIT_CODE = new Uint16Array(288);
const LIT_BITS = new Uint8Array(288);
// Per match length 3..258: the length symbol's code with its extra bits, and their bit count.
const LEN_CODE = new Uint32Array(259);
const LEN_BITS = new Uint8Array(259);

function reverse(code: number, bits: number): number {
  let r = 0;
  for (let i = 0; i < bits; i++) r |= ((code >> i) & 1) << (bits - 1 - i);
  return r;
}

const LEN_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
const LEN_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];

for (let v = 0; v < 288; v++) {
  const [code, bits] = v < 144 ? [0x30 + v, 8] : v < 256 ? [0x190 + v - 144, 9] : v < 280 ? [v - 256, 7] : [0xc0 + v - 280, 8];
  LIT_CODE[v] = reverse(code, bits);
  LIT_BITS[v] = bits;
}
for (let s = 0; s < LEN_BASE.length; s++) {
  const end = s + 1 < LEN_BASE.length ? LEN_BASE[s + 1] : 259;
  for (let len = LEN_BASE[s]; len < end; len++) {
    const sym = 257 + s;
    LEN_CODE[len] = LIT_CODE[sym] | ((len - LEN_BASE[s]) << LIT_BITS[sym]);
    LEN_BITS[len] = LIT_BITS[sym] + LEN_EXTRA[s];
  }
}

const MAX_MATCH = 258;
const MAX_DISTANCE = 32768;
const DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
const DIST_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13];

/** The fixed distance code of `d` with its extra bits, least significant first, and its bit count. */
function distanceCode(d: number): [number, number] {
  let s = DIST_BASE.length - 1;
  while (DIST_BASE[s] > d) s--;
  return [reverse(s, 5) | ((d - DIST_BASE[s]) << 5), 5 + DIST_EXTRA[s]];
}

/** How many bytes from `i` on repeat those `d` back, up to the longest match. */
function matchLength(data: Uint8Array, i: number, d: number): number {
  const end = Math.min(data.length, i + MAX_MATCH);
  let j = i;
  while (j < end && data[j] === data[j - d]) j++;
  return j - i;
}

/**
 * One fixed-code block of rows, `stride` bytes each with the filter byte, of
 * `pixel` bytes a pixel: a byte is coded as a repeat of the pixel to its left
 * or of the row above where either runs 3 bytes or more, else as a literal. A final block
 * ends the stream; any other is followed by an empty stored block, so the
 * output ends on a byte boundary and the next band's blocks can follow it.
 */
export function deflateRows(data: Uint8Array, stride: number, pixel: number, final: boolean): Uint8Array {
  // Literals take at most 9 bits; the header, end code and flush fit in 16 bytes.
  const out = new Uint8Array(Math.ceil((data.length * 9) / 8) + 16);
  let o = 0;
  let acc = 0;
  let n = 0;
  const put = (bits: number, count: number) => {
    acc |= bits << n;
    n += count;
    while (n >= 8) {
      out[o++] = acc & 0xff;
      acc >>>= 8;
      n -= 8;
    }
  };
  const [leftCode, leftBits] = distanceCode(pixel);
  const up = stride <= MAX_DISTANCE ? stride : 0;
  const [upCode, upBits] = up ? distanceCode(up) : [0, 0];
  put(final ? 0b011 : 0b010, 3);
  const len = data.length;
  let i = 0;
  while (i < len) {
    const left = i >= pixel ? matchLength(data, i, pixel) : 0;
    const above = up && i >= up && left < MAX_MATCH ? matchLength(data, i, up) : 0;
    if (left < 3 && above < 3) {
      const b = data[i++];
      put(LIT_CODE[b], LIT_BITS[b]);
    } else if (left >= above) {
      put(LEN_CODE[left], LEN_BITS[left]);
      put(leftCode, leftBits);
      i += left;
    } else {
      put(LEN_CODE[above], LEN_BITS[above]);
      put(upCode, upBits);
      i += above;
    }
  }
  put(LIT_CODE[256], LIT_BITS[256]);
  if (!final) {
    // An empty stored block: its header, padding to the byte, then length 0 and its complement.
    put(0, 3);
    if (n > 0) put(0, 8 - n);
    out[o++] = 0x00;
    out[o++] = 0x00;
    out[o++] = 0xff;
    out[o++] = 0xff;
  } else if (n > 0) {
    put(0, 8 - n);
  }
  return out.subarray(0, o);
}

const ADLER_BASE = 65521;

/**
 * The same kind of block for unfiltered RGBA rows (each row a zero filter byte, then its
 * pixels), from the pixels themselves, with the Adler-32 of those rows: a pixel is compared as
 * one word with the one to its left and the one above, so runs of a colour or of the row above
 * cost one comparison a pixel, and a run of one colour adds to the checksum at once.
 */
export function deflatePixelRows(rgba: Uint8Array | Uint8ClampedArray, width: number, final: boolean, out?: Uint8Array): { bytes: Uint8Array; adler: number } {
  const words = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length >> 2);
  const rows = width > 0 ? words.length / width : 0;
  const room = Math.ceil(((rgba.length + rows) * 9) / 8) + 16;
  const buf = out && out.length >= room ? out : new Uint8Array(room);
  let o = 0;
  let acc = 0;
  let n = 0;
  const put = (bits: number, count: number) => {
    acc |= bits << n;
    n += count;
    while (n >= 8) {
      buf[o++] = acc & 0xff;
      acc >>>= 8;
      n -= 8;
    }
  };
  /** `length` bytes repeated from `code`'s distance back, in matches of at most the longest length. */
  const repeat = (length: number, code: number, bits: number) => {
    while (length > 0) {
      // Never leave fewer than the shortest match behind.
      const m = length > MAX_MATCH ? (length - MAX_MATCH < 3 ? length - 3 : MAX_MATCH) : length;
      put(LEN_CODE[m], LEN_BITS[m]);
      put(code, bits);
      length -= m;
    }
  };
  // The checksum's two sums, reduced once enough pixels were added for them to grow large.
  let a = 1;
  let b = 0;
  let unreduced = 0;
  const add = (v: number) => {
    a += v & 255;
    b += a;
    a += (v >>> 8) & 255;
    b += a;
    a += (v >>> 16) & 255;
    b += a;
    a += v >>> 24;
    b += a;
    if (++unreduced === 1024) {
      a %= ADLER_BASE;
      b %= ADLER_BASE;
      unreduced = 0;
    }
  };
  /** `k` more copies of the pixel `v`, at once: each adds its byte sum to the first sum, and the second grows by the first's steps. */
  const addRun = (v: number, k: number) => {
    a %= ADLER_BASE;
    b %= ADLER_BASE;
    const p1 = (v >>> 8) & 255;
    const p2 = (v >>> 16) & 255;
    const p3 = v >>> 24;
    const sum = (v & 255) + p1 + p2 + p3;
    b = (b + 4 * k * a + ((2 * sum * k * (k + 1)) % ADLER_BASE) - ((k * (p1 + 2 * p2 + 3 * p3)) % ADLER_BASE) + ADLER_BASE) % ADLER_BASE;
    a = (a + k * sum) % ADLER_BASE;
    unreduced = 0;
  };
  const [leftCode, leftBits] = distanceCode(4);
  const upDistance = width * 4 + 1;
  const up = upDistance <= MAX_DISTANCE;
  const [upCode, upBits] = up ? distanceCode(upDistance) : [0, 0];
  put(final ? 0b011 : 0b010, 3);
  let p = 0;
  for (let y = 0; y < rows; y++) {
    put(LIT_CODE[0], LIT_BITS[0]);
    b += a;
    const end = p + width;
    const above = up && y > 0;
    let x = p;
    while (x < end) {
      let left = 0;
      if (x > p) {
        const v = words[x - 1];
        let j = x;
        while (j < end && words[j] === v) j++;
        left = j - x;
      }
      let over = 0;
      if (above && left < end - x) {
        let j = x;
        while (j < end && words[j] === words[j - width]) j++;
        over = j - x;
      }
      if (left === 0 && over === 0) {
        // Two literals at a time: at most 18 bits on at most 7 held.
        const v = words[x++];
        const r = v & 255;
        const g = (v >>> 8) & 255;
        const bl = (v >>> 16) & 255;
        const al = v >>> 24;
        put(LIT_CODE[r] | (LIT_CODE[g] << LIT_BITS[r]), LIT_BITS[r] + LIT_BITS[g]);
        put(LIT_CODE[bl] | (LIT_CODE[al] << LIT_BITS[bl]), LIT_BITS[bl] + LIT_BITS[al]);
        add(v);
      } else if (left >= over) {
        repeat(left * 4, leftCode, leftBits);
        addRun(words[x - 1], left);
        x += left;
      } else {
        repeat(over * 4, upCode, upBits);
        for (let j = x; j < x + over; j++) add(words[j]);
        x += over;
      }
    }
    p = end;
  }
  put(LIT_CODE[256], LIT_BITS[256]);
  if (!final) {
    // An empty stored block: its header, padding to the byte, then length 0 and its complement.
    put(0, 3);
    if (n > 0) put(0, 8 - n);
    buf[o++] = 0x00;
    buf[o++] = 0x00;
    buf[o++] = 0xff;
    buf[o++] = 0xff;
  } else if (n > 0) {
    put(0, 8 - n);
  }
  return { bytes: buf.subarray(0, o), adler: (((b % ADLER_BASE) << 16) | (a % ADLER_BASE)) >>> 0 };
}

/**
 * The rows a PDF image holds of RGBA pixels, deflated as they are made: the RGB rows (`alpha`
 * false) or the alpha rows, each a filter byte 1 (each sample less the one a pixel before) and
 * then its samples, with their Adler-32. A pixel that repeats the one before is a run of zeros,
 * a pixel whose differences repeat those of the row above a repeat of that row, found one word a
 * pixel; the samples are never held.
 */
export function deflateDifferenceRows(rgba: Uint8Array | Uint8ClampedArray, width: number, alpha: boolean, final: boolean): { bytes: Uint8Array; adler: number } {
  const words = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length >> 2);
  const rows = width > 0 ? words.length / width : 0;
  const size = alpha ? 1 : 3;
  const buf = new Uint8Array(Math.ceil((rows * (width * size + 1) * 9) / 8) + 16);
  let o = 0;
  let acc = 0;
  let n = 0;
  const put = (bits: number, count: number) => {
    acc |= bits << n;
    n += count;
    while (n >= 8) {
      buf[o++] = acc & 0xff;
      acc >>>= 8;
      n -= 8;
    }
  };
  const repeat = (length: number, code: number, bits: number) => {
    while (length > 0) {
      const m = length > MAX_MATCH ? (length - MAX_MATCH < 3 ? length - 3 : MAX_MATCH) : length;
      put(LEN_CODE[m], LEN_BITS[m]);
      put(code, bits);
      length -= m;
    }
  };
  let a = 1;
  let b = 0;
  let unreduced = 0;
  /** One sample, written and summed. */
  const sample = (v: number) => {
    put(LIT_CODE[v], LIT_BITS[v]);
    a += v;
    b += a;
    if (++unreduced === 4096) {
      a %= ADLER_BASE;
      b %= ADLER_BASE;
      unreduced = 0;
    }
  };
  const [oneCode, oneBits] = distanceCode(1);
  const upDistance = width * size + 1;
  const up = upDistance <= MAX_DISTANCE;
  const [upCode, upBits] = up ? distanceCode(upDistance) : [0, 0];
  // Each pixel's differences as one number, this row's and the row above's.
  let diffs = new Int32Array(width);
  let above = new Int32Array(width);
  put(final ? 0b011 : 0b010, 3);
  let p = 0;
  for (let y = 0; y < rows; y++) {
    sample(1);
    const upOk = up && y > 0;
    let before = 0;
    let x = 0;
    while (x < width) {
      const v = words[p + x];
      const d = alpha
        ? ((v >>> 24) - (before >>> 24)) & 255
        : ((v & 255) - (before & 255)) & 255 | (((((v >>> 8) & 255) - ((before >>> 8) & 255)) & 255) << 8) | (((((v >>> 16) & 255) - ((before >>> 16) & 255)) & 255) << 16);
      diffs[x] = d;
      // A run of pixels that repeat the one before: all their differences are zeros.
      if (d === 0) {
        let j = x + 1;
        const mask = alpha ? 0xff000000 : 0xffffff;
        while (j < width && ((words[p + j] ^ v) & mask) === 0) {
          diffs[j] = 0;
          j++;
        }
        const zeros = (j - x) * size;
        if (zeros >= 4) {
          // One zero written, the rest a repeat of it.
          sample(0);
          repeat(zeros - 1, oneCode, oneBits);
          a %= ADLER_BASE;
          b = (b + (zeros - 1) * a) % ADLER_BASE;
          unreduced = 0;
        } else {
          for (let i = 0; i < zeros; i++) sample(0);
        }
        before = words[p + j - 1];
        x = j;
        continue;
      }
      // A run of the row above's differences, pixel by pixel.
      if (upOk && d === above[x]) {
        let j = x + 1;
        let last = v;
        while (j < width) {
          const w = words[p + j];
          const e = alpha
            ? ((w >>> 24) - (last >>> 24)) & 255
            : ((w & 255) - (last & 255)) & 255 | (((((w >>> 8) & 255) - ((last >>> 8) & 255)) & 255) << 8) | (((((w >>> 16) & 255) - ((last >>> 16) & 255)) & 255) << 16);
          if (e !== above[j]) break;
          diffs[j] = e;
          last = w;
          j++;
        }
        const k = j - x;
        if (k * size >= 3) {
          repeat(k * size, upCode, upBits);
          for (let i = x; i < j; i++) {
            const e = diffs[i];
            a += e & 255;
            b += a;
            if (!alpha) {
              a += (e >>> 8) & 255;
              b += a;
              a += e >>> 16;
              b += a;
            }
          }
          a %= ADLER_BASE;
          b %= ADLER_BASE;
          unreduced = 0;
          before = last;
          x = j;
          continue;
        }
      }
      sample(d & 255);
      if (!alpha) {
        sample((d >>> 8) & 255);
        sample(d >>> 16);
      }
      before = v;
      x++;
    }
    const t = above;
    above = diffs;
    diffs = t;
    p += width;
  }
  put(LIT_CODE[256], LIT_BITS[256]);
  if (!final) {
    put(0, 3);
    if (n > 0) put(0, 8 - n);
    buf[o++] = 0x00;
    buf[o++] = 0x00;
    buf[o++] = 0xff;
    buf[o++] = 0xff;
  } else if (n > 0) {
    put(0, 8 - n);
  }
  return { bytes: buf.subarray(0, o), adler: (((b % ADLER_BASE) << 16) | (a % ADLER_BASE)) >>> 0 };
}
