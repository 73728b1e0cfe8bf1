// Text measuring and line layout in time linear in the text's length. The canvas
// library joins the lines of a text with one array copy per line, works out the full
// style of every character twice while measuring it, and walks the whole text through
// the grapheme segmenter on every snapshot. For lines without character styles (every
// text this program makes) the same boxes and widths are made here from one style per
// line; lines with styles, and texts on a path, keep the library's own code.
import { FabricText, cache } from 'fabric';
import { replaceMember } from '../library/patch';
import { withMomentaryValue } from '../history/momentaryValues';

type Bounds = { left: number; width: number; kernedWidth: number; height: number; deltaY: number };
type Layout = {
  _textLines: string[][];
  __charBounds: Bounds[][];
  __lineHeights: number[];
  _fontSizeMult: number;
  CACHE_FONT_SIZE: number;
  styles: Record<number, Record<number, object>> | undefined;
  path?: unknown;
};

const T = FabricText.prototype as unknown as Record<string, unknown>;
const libraryMeasureLine = T._measureLine as (this: FabricText, line: number) => { width: number; numOfSpaces: number };
const libraryLineHeight = T.getHeightOfLineImpl as (this: FabricText, line: number) => number;
const libraryToObject = FabricText.prototype.toObject;

/** The library's own steps, which these must match exactly (for tests). */
export const libraryTextLayout = {
  splitTextIntoLines: T._splitTextIntoLines as (this: FabricText, text: string) => unknown,
  measureLine: libraryMeasureLine,
  lineHeight: libraryLineHeight,
  toObject: libraryToObject,
};

/** This file's steps, by the text's member each one replaces. */
const steps: Record<string, unknown> = {};

export function layOutTextsLinearly() {
  for (const [name, step] of Object.entries(steps)) replaceMember('FabricText.prototype', T, name, () => step);
}

let measuring: CanvasRenderingContext2D | null = null;
const measuringContext = () => (measuring ??= document.createElement('canvas').getContext('2d')!);

/** Per font-width table of the library's cache: the same widths keyed by character codes. */
const codeWidths = new WeakMap<Map<string, number>, Map<number, number>>();

function lineHasStyles(t: Layout, line: number): boolean {
  const styles = t.styles?.[line];
  if (!styles) return false;
  for (const _ in styles) return true;
  return false;
}

function hasNoStyles(styles: unknown): boolean {
  if (!styles || typeof styles !== 'object') return true;
  for (const line of Object.values(styles as Record<string, object>)) {
    for (const _ in line) return false;
  }
  return true;
}

const asciiLines = /^[\x20-\x7e\n]*$/;

steps._splitTextIntoLines = function (this: FabricText, text: string) {
  const lines = text.split(this._reNewline);
  const graphemeLines: string[][] = new Array(lines.length);
  for (let i = 0; i < lines.length; i++) graphemeLines[i] = this.graphemeSplit(lines[i]);
  // The graphemes of all lines with a line feed between each two.
  let graphemeText: string[];
  if (asciiLines.test(text)) {
    graphemeText = text.split('');
  } else {
    graphemeText = [];
    for (let i = 0; i < graphemeLines.length; i++) {
      if (i > 0) graphemeText.push('\n');
      for (const g of graphemeLines[i]) graphemeText.push(g);
    }
  }
  return { _unwrappedLines: graphemeLines, lines, graphemeText, graphemeLines };
};

steps._measureLine = function (this: FabricText, lineIndex: number) {
  const t = this as unknown as Layout;
  if (t.path || lineHasStyles(t, lineIndex)) return libraryMeasureLine.call(this, lineIndex);
  const line = t._textLines[lineIndex];
  const n = line.length;
  const bounds: Bounds[] = new Array(n);
  t.__charBounds[lineIndex] = bounds;
  // A line without styles is in the text's own style: the text itself answers for it, with no
  // copy of its style's twenty-odd values.
  const style = this as unknown as ReturnType<FabricText['getCompleteStyleDeclaration']>;
  const widths = cache.getFontCache(style);
  const mult = style.fontSize / t.CACHE_FONT_SIZE;
  const spacing = this.charSpacing !== 0 ? this._getWidthOfCharSpacing() : 0;
  let ctx: CanvasRenderingContext2D | null = null;
  const measured = (s: string): number => {
    let w = widths.get(s);
    if (w === undefined) {
      if (!ctx) {
        ctx = measuringContext();
        this._setTextStyles(ctx, style, true);
      }
      w = ctx.measureText(s).width;
      widths.set(s, w);
    }
    return w;
  };
  // The same widths under number keys (one character, or a pair of them): building and
  // hashing a pair text for every character costs more than the rest of the layout.
  let byCode = codeWidths.get(widths);
  if (!byCode) codeWidths.set(widths, (byCode = new Map()));
  const codes = byCode;
  const widthOf = (key: number, a: string, b: string): number => {
    let w = codes.get(key);
    if (w === undefined) codes.set(key, (w = measured(a + b)));
    return w;
  };
  let total = 0;
  let prev: string | undefined;
  let last: Bounds | undefined;
  let prevCode = -1;
  for (let i = 0; i < n; i++) {
    const g = line[i];
    const code = g.length === 1 ? g.charCodeAt(0) : -1;
    const w = code >= 0 ? widthOf(code, g, '') : measured(g);
    // The pair's width less the previous grapheme's: the kerning between the two.
    let kerned = w;
    if (prev !== undefined) {
      const p = prev;
      kerned = code >= 0 && prevCode >= 0
        ? widthOf((prevCode + 1) * 65536 + code, p, g) - widthOf(prevCode, p, '')
        : measured(p + g) - measured(p);
    }
    prevCode = code;
    const width = w * mult;
    const kernedWidth = kerned * mult;
    const box: Bounds = {
      width: width + spacing, left: 0, height: style.fontSize, kernedWidth: kernedWidth + spacing, deltaY: style.deltaY,
    };
    if (last) box.left = last.left + last.width + kernedWidth - width;
    bounds[i] = box;
    total += box.kernedWidth;
    prev = g;
    last = box;
  }
  bounds[n] = { left: last ? last.left + last.width : 0, width: 0, kernedWidth: 0, height: this.fontSize, deltaY: 0 };
  return { width: total, numOfSpaces: 0 };
};

steps.getHeightOfLineImpl = function (this: FabricText, lineIndex: number) {
  const t = this as unknown as Layout;
  if (lineHasStyles(t, lineIndex)) return libraryLineHeight.call(this, lineIndex);
  const heights = t.__lineHeights;
  if (heights[lineIndex]) return heights[lineIndex];
  return (heights[lineIndex] = this.fontSize * t._fontSizeMult);
};

steps.toObject = function (this: FabricText, ...args: Parameters<typeof libraryToObject>) {
  if (!hasNoStyles(this.styles)) return libraryToObject.apply(this, args);
  // Without styles the style list is empty: the text need not be walked to say so.
  const text = this.text;
  const out = withMomentaryValue([this], 'text', '', () => libraryToObject.apply(this, args)) as { text?: string };
  out.text = text;
  return out as ReturnType<typeof libraryToObject>;
} as typeof libraryToObject;
