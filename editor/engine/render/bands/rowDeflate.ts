// Deflate writers for picture rows: fixed Huffman codes, literals and repeats of
// the pixel to the left or the row above, found a pixel at a time. A drawing is
// mostly flat areas and edges straight down, which these two repeats code in one
// scan at a small cost per pixel, several times faster than a general matcher in script.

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

/**
 * Bits of one fixed-code block, least significant first: `put` codes, `repeat` a run of bytes
 * from a distance back, `end` the block. A block that is not final is followed by an empty
 * stored block, so the output ends on a byte boundary and another band's blocks can follow it.
 */
class BlockWriter {
  private o = 0;
  private acc = 0;
  private n = 0;

  constructor(private readonly buf: Uint8Array, final: boolean) {
    this.put(final ? 0b011 : 0b010, 3);
  }

  /** At most 25 bits, so that they fit beside the 7 that may be held. */
  put(bits: number, count: number) {
    let acc = this.acc | (bits << this.n);
    let n = this.n + count;
    const buf = this.buf;
    while (n >= 8) {
      buf[this.o++] = acc & 0xff;
      acc >>>= 8;
      n -= 8;
    }
    this.acc = acc;
    this.n = n;
  }

  literal(v: number) {
    this.put(LIT_CODE[v], LIT_BITS[v]);
  }

  /** `length` bytes (3 or more) repeated from the distance of `code` back, in matches of at most the longest length. */
  repeat(length: number, code: number, bits: number) {
    while (length > 0) {
      // Never leave fewer than the shortest match behind.
      const m = length > MAX_MATCH ? (length - MAX_MATCH < 3 ? length - 3 : MAX_MATCH) : length;
      this.put(LEN_CODE[m], LEN_BITS[m]);
      this.put(code, bits);
      length -= m;
    }
  }

  end(final: boolean): Uint8Array {
    this.put(LIT_CODE[256], LIT_BITS[256]);
    if (!final) {
      // An empty stored block: its header, padding to the byte, then length 0 and its complement.
      this.put(0, 3);
      if (this.n > 0) this.put(0, 8 - this.n);
      this.buf.set([0x00, 0x00, 0xff, 0xff], this.o);
      this.o += 4;
    } else if (this.n > 0) {
      this.put(0, 8 - this.n);
    }
    return this.buf.subarray(0, this.o);
  }
}

const ADLER_BASE = 65521;

/**
 * The same kind of block for unfiltered RGBA rows (each row a zero filter byte, then its
 * pixels), from the pixels themselves, with the Adler-32 of those rows: a pixel is compared as
 * one word with the one to its left and the one above, so runs of a colour or of the row above
 * cost one comparison a pixel, and a long run of one colour adds to the checksum at once.
 */
export function deflatePixelRows(rgba: Uint8Array | Uint8ClampedArray, width: number, final: boolean, room?: Uint8Array): { bytes: Uint8Array; adler: number } {
  // Signed words: an opaque pixel read from unsigned ones would not fit a small integer and slow every step.
  const words = new Int32Array(rgba.buffer, rgba.byteOffset, rgba.length >> 2);
  const rows = width > 0 ? words.length / width : 0;
  const size = Math.ceil(((rgba.length + rows) * 9) / 8) + 16;
  const out = new BlockWriter(room && room.length >= size ? room : new Uint8Array(size), final);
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
    if (++unreduced >= 1024) {
      a %= ADLER_BASE;
      b %= ADLER_BASE;
      unreduced = 0;
    }
  };
  /** `k` more copies of the pixel `v`: each adds its byte sum to the first sum, and the second grows by the first's steps. */
  const addRun = (v: number, k: number) => {
    // Short runs are cheaper pixel by pixel than by the division the closed form needs.
    if (k < 16) {
      for (let i = 0; i < k; i++) add(v);
      return;
    }
    const p1 = (v >>> 8) & 255;
    const p2 = (v >>> 16) & 255;
    const p3 = v >>> 24;
    const sum = (v & 255) + p1 + p2 + p3;
    // Every term stays far below 2^53 while fewer than 1024 pixels are unreduced, so the sums are exact.
    b = (b + 4 * k * a + 2 * sum * k * (k + 1) - k * (p1 + 2 * p2 + 3 * p3)) % ADLER_BASE;
    a = (a + k * sum) % ADLER_BASE;
    unreduced = 0;
  };
  const [leftCode, leftBits] = distanceCode(4);
  const upDistance = width * 4 + 1;
  const up = upDistance <= MAX_DISTANCE;
  const [upCode, upBits] = up ? distanceCode(upDistance) : [0, 0];
  let p = 0;
  for (let y = 0; y < rows; y++) {
    out.literal(0);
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
      // A repeat of the row above stops where a run of one colour starts: that run is a repeat to
      // the left, whose checksum is summed at once rather than pixel by pixel.
      let over = 0;
      if (above && left < 4) {
        let j = x;
        while (j < end && words[j] === words[j - width] && (j === p || words[j] !== words[j - 1])) j++;
        if (j === x && words[j] === words[j - width]) j++;
        over = j - x;
      }
      if (left === 0 && over === 0) {
        // Two literals at a time: at most 18 bits.
        const v = words[x++];
        const r = v & 255;
        const g = (v >>> 8) & 255;
        const bl = (v >>> 16) & 255;
        const al = v >>> 24;
        out.put(LIT_CODE[r] | (LIT_CODE[g] << LIT_BITS[r]), LIT_BITS[r] + LIT_BITS[g]);
        out.put(LIT_CODE[bl] | (LIT_CODE[al] << LIT_BITS[bl]), LIT_BITS[bl] + LIT_BITS[al]);
        add(v);
      } else if (left >= over) {
        out.repeat(left * 4, leftCode, leftBits);
        addRun(words[x - 1], left);
        x += left;
      } else {
        out.repeat(over * 4, upCode, upBits);
        for (let j = x; j < x + over; j++) add(words[j]);
        x += over;
      }
    }
    p = end;
  }
  return { bytes: out.end(final), adler: (((b % ADLER_BASE) << 16) | (a % ADLER_BASE)) >>> 0 };
}

/** Each of a pixel's differences from the one before, the samples a row of the PDF image holds, as one number. */
const differences = (v: number, before: number, alpha: boolean) => alpha
  ? ((v >>> 24) - (before >>> 24)) & 255
  : (((v & 255) - (before & 255)) & 255) | (((((v >>> 8) & 255) - ((before >>> 8) & 255)) & 255) << 8)
    | (((((v >>> 16) & 255) - ((before >>> 16) & 255)) & 255) << 16);

/**
 * The rows a PDF image holds of RGBA pixels, deflated as they are made: the RGB rows (`alpha`
 * false) or the alpha rows, each a filter byte 1 (each sample less the one a pixel before) and
 * then its samples, with their Adler-32. A pixel that repeats the one before is a run of zeros,
 * a pixel whose differences repeat those of the row above a repeat of that row, found one word a
 * pixel; the samples are never held.
 */
export function deflateDifferenceRows(rgba: Uint8Array | Uint8ClampedArray, width: number, alpha: boolean, final: boolean): { bytes: Uint8Array; adler: number } {
  // Signed words: an opaque pixel read from unsigned ones would not fit a small integer and slow every step.
  const words = new Int32Array(rgba.buffer, rgba.byteOffset, rgba.length >> 2);
  const rows = width > 0 ? words.length / width : 0;
  const size = alpha ? 1 : 3;
  const out = new BlockWriter(new Uint8Array(Math.ceil((rows * (width * size + 1) * 9) / 8) + 16), final);
  let a = 1;
  let b = 0;
  let unreduced = 0;
  const reduce = () => {
    a %= ADLER_BASE;
    b %= ADLER_BASE;
    unreduced = 0;
  };
  /** One sample, written and summed. */
  const sample = (v: number) => {
    out.literal(v);
    a += v;
    b += a;
    if (++unreduced >= 4096) reduce();
  };
  const [oneCode, oneBits] = distanceCode(1);
  const upDistance = width * size + 1;
  const up = upDistance <= MAX_DISTANCE;
  const [upCode, upBits] = up ? distanceCode(upDistance) : [0, 0];
  const mask = alpha ? 0xff000000 : 0xffffff;
  // Each pixel's differences as one number, this row's and the row above's.
  let diffs = new Int32Array(width);
  let above = new Int32Array(width);
  let p = 0;
  for (let y = 0; y < rows; y++) {
    sample(1);
    const upOk = up && y > 0;
    let before = 0;
    let x = 0;
    while (x < width) {
      const v = words[p + x];
      const d = differences(v, before, alpha);
      diffs[x] = d;
      // A run of pixels that repeat the one before: all their differences are zeros.
      if (d === 0) {
        let j = x + 1;
        while (j < width && ((words[p + j] ^ v) & mask) === 0) diffs[j++] = 0;
        const zeros = (j - x) * size;
        if (zeros >= 4) {
          // One zero written, the rest a repeat of it; zeros leave the first sum as it is and add it to the second.
          sample(0);
          out.repeat(zeros - 1, oneCode, oneBits);
          b += (zeros - 1) * a;
          unreduced += zeros;
          if (unreduced >= 4096) reduce();
        } else {
          for (let i = 0; i < zeros; i++) sample(0);
        }
        before = words[p + j - 1];
        x = j;
        continue;
      }
      // A run of the row above's differences.
      if (upOk && d === above[x]) {
        let j = x + 1;
        let last = v;
        while (j < width) {
          const w = words[p + j];
          const e = differences(w, last, alpha);
          if (e !== above[j]) break;
          diffs[j++] = e;
          last = w;
        }
        if ((j - x) * size >= 3) {
          out.repeat((j - x) * size, upCode, upBits);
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
          reduce();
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
  return { bytes: out.end(final), adler: (((b % ADLER_BASE) << 16) | (a % ADLER_BASE)) >>> 0 };
}
