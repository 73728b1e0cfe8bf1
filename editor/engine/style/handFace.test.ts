// The handwriting face the page ships: a TrueType face under the family the stylesheet and the
// text face "hand" name, holding every character users type from Latin-1 and the usual extras.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { fontStacks } from '../core/tables';

const file = readFileSync(new URL('../../public/fonts/Merrowscript-Regular.ttf', import.meta.url));
const view = new DataView(file.buffer, file.byteOffset, file.byteLength);

function tables(): Map<string, { offset: number; length: number }> {
  const out = new Map<string, { offset: number; length: number }>();
  const count = view.getUint16(4);
  for (let i = 0; i < count; i++) {
    const at = 12 + i * 16;
    const tag = String.fromCharCode(...file.subarray(at, at + 4));
    out.set(tag, { offset: view.getUint32(at + 8), length: view.getUint32(at + 12) });
  }
  return out;
}

/** The Windows (Unicode, English) names by id. */
function names(): Map<number, string> {
  const { offset } = tables().get('name')!;
  const count = view.getUint16(offset + 2);
  const strings = offset + view.getUint16(offset + 4);
  const out = new Map<number, string>();
  for (let i = 0; i < count; i++) {
    const at = offset + 6 + i * 12;
    const [platform, encoding, language, id, length, start] = [0, 2, 4, 6, 8, 10].map((k) => view.getUint16(at + k));
    if (platform !== 3 || encoding !== 1 || language !== 0x409) continue;
    let text = '';
    for (let k = 0; k < length; k += 2) text += String.fromCharCode(view.getUint16(strings + start + k));
    out.set(id, text);
  }
  return out;
}

/** The glyph of a code point in the Windows Unicode map (format 4); 0 is the missing glyph. */
function glyphOf(code: number): number {
  const { offset } = tables().get('cmap')!;
  const count = view.getUint16(offset + 2);
  for (let i = 0; i < count; i++) {
    const at = offset + 4 + i * 8;
    if (view.getUint16(at) !== 3 || view.getUint16(at + 2) !== 1) continue;
    const sub = offset + view.getUint32(at + 4);
    if (view.getUint16(sub) !== 4) continue;
    const segments = view.getUint16(sub + 6) / 2;
    const ends = sub + 14;
    const starts = ends + segments * 2 + 2;
    const deltas = starts + segments * 2;
    const ranges = deltas + segments * 2;
    for (let s = 0; s < segments; s++) {
      if (code > view.getUint16(ends + s * 2)) continue;
      const first = view.getUint16(starts + s * 2);
      if (code < first) return 0;
      const delta = view.getInt16(deltas + s * 2);
      const range = view.getUint16(ranges + s * 2);
      if (range === 0) return (code + delta) & 0xffff;
      const glyph = view.getUint16(ranges + s * 2 + range + (code - first) * 2);
      return glyph === 0 ? 0 : (glyph + delta) & 0xffff;
    }
  }
  return 0;
}

describe('the handwriting face', () => {
  it('is a TrueType face of the family the text face "hand" names first, regular', () => {
    expect(view.getUint32(0)).toBe(0x00010000);
    expect(tables().has('glyf')).toBe(true);
    const family = /^'([^']+)'/.exec(fontStacks.hand)![1];
    const n = names();
    expect([n.get(1), n.get(2)]).toEqual([family, 'Regular']);
  });

  it('has a glyph for every printable Latin-1 character, the curly quotes, the dashes and the euro sign', () => {
    const codes = [
      ...Array.from({ length: 0x7f - 0x20 }, (_, i) => 0x20 + i),
      ...Array.from({ length: 0x100 - 0xa0 }, (_, i) => 0xa0 + i),
      0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x2026, 0x20ac,
    ];
    const missing = codes.filter((c) => glyphOf(c) === 0).map((c) => String.fromCodePoint(c));
    expect(missing).toEqual([]);
  });
});
