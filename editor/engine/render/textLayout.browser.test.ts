import { describe, expect, test } from 'vitest';
import { IText } from 'fabric';
import '../core/CanvasEngine';
import { libraryTextLayout } from './textLayout';

interface Laid {
  __charBounds: unknown[][]; __lineHeights: number[]; _textLines: string[][]; width: number; height: number;
  _measureLine(i: number): unknown; getHeightOfLineImpl(i: number): number; _splitTextIntoLines(t: string): unknown;
}

const cases: [string, string, Record<string, unknown>][] = [
  ['kerning pairs over several lines', 'AVATAR To Wa\nYo! fly\n\nlast', {}],
  ['character spacing and a bold face', 'spaced out\ntext', { charSpacing: 120, fontWeight: 'bold' }],
  ['graphemes beyond ASCII', 'héllo 👩‍👩‍👧 wörld\nçà et là', { fontFamily: 'serif' }],
  ['styled characters on one line', 'plain\nstyled', { styles: { 1: { 0: { fontSize: 60 }, 2: { fill: '#ff0000' } } } }],
  ['CR LF line ends', 'one\r\ntwo\r\n', {}],
  ['a shifted baseline, an italic face and spacing in the whole text', 'shift\ned', { deltaY: 4, fontStyle: 'italic', fontFamily: 'monospace', charSpacing: -40 }],
];

describe('text layout', () => {
  test.each(cases)('%s matches the library exactly', (_n, text, options) => {
    const textObject = new IText(text, { fontSize: 24, fontFamily: 'sans-serif', ...options });
    const t = textObject as unknown as Laid;
    const lines = t._textLines.length;
    const ours = {
      split: t._splitTextIntoLines(text),
      lines: Array.from({ length: lines }, (_, i) => t._measureLine(i)),
      bounds: structuredClone(t.__charBounds),
      heights: Array.from({ length: lines }, (_, i) => t.getHeightOfLineImpl(i)),
      object: textObject.toObject(),
      size: [t.width, t.height],
    };
    t.__lineHeights = [];
    const theirs = {
      split: libraryTextLayout.splitTextIntoLines.call(textObject, text),
      lines: Array.from({ length: lines }, (_, i) => libraryTextLayout.measureLine.call(textObject, i)),
      bounds: structuredClone(t.__charBounds),
      heights: Array.from({ length: lines }, (_, i) => libraryTextLayout.lineHeight.call(textObject, i)),
      object: libraryTextLayout.toObject.call(textObject),
      size: [t.width, t.height],
    };
    expect(ours).toEqual(theirs);
    expect(JSON.stringify(ours.object)).toBe(JSON.stringify(theirs.object));
  });
});
