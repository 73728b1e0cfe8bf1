// Text drawing that leaves out the lines which cannot reach the pixels being drawn. The canvas
// library draws every line of a text on every draw, also the thousands above and below the
// view, so a long text costs its whole length on each frame. Here the lines whose band (with a
// margin for glyphs that overhang it, strokes and shadows) lies outside the drawing surface, as
// the context's current transform maps it, are skipped; the lines drawn are drawn by the
// library's own code, so the pixels stay the same. Texts on a path, and contexts that cannot
// tell their transform, are drawn in full. SVG output does not go through here.
import { FabricText } from 'fabric';
import { replaceMember } from '../library/patch';

type Drawn = {
  _textLines: string[][];
  __lineWidths: (number | undefined)[];
  __lineHeights: number[];
  styles: Record<number, Record<number, { deltaY?: number }>> | undefined;
  path?: unknown;
  /** The lines kept by the draw under way, first and last; unset outside a draw. */
  __drawnLines?: [number, number];
};
type Line = string[];

const T = FabricText.prototype as unknown as Record<string, unknown>;
const libraryRender = T._render as (this: FabricText, ctx: CanvasRenderingContext2D) => void;
const libraryRenderLine = T._renderTextLine as (this: FabricText, method: string, ctx: CanvasRenderingContext2D, line: Line, left: number, top: number, lineIndex: number) => void;
const libraryBackground = T._renderTextLinesBackground as (this: FabricText, ctx: CanvasRenderingContext2D) => void;
const libraryDecoration = T._renderTextDecoration as (this: FabricText, ctx: CanvasRenderingContext2D, type: string) => void;

/** The library's own steps (for tests that compare pictures). */
export const libraryTextDraw = { render: libraryRender };

/** This file's steps, by the text's member each one replaces. */
const steps: Record<string, unknown> = {};

export function drawTextLinesInView() {
  for (const [name, step] of Object.entries(steps)) replaceMember('FabricText.prototype', T, name, () => step);
}

/** Below this many lines the whole text is drawn: finding the visible ones would cost more. */
const MIN_LINES = 8;

/** The lowest and highest local y (object units) that the drawing surface shows, or null when unknown. */
function visibleBand(ctx: CanvasRenderingContext2D): [number, number] | null {
  const surface = ctx.canvas as { width?: number; height?: number } | undefined;
  if (typeof ctx.getTransform !== 'function' || !surface || !(surface.width! >= 0) || !(surface.height! >= 0)) return null;
  const m = ctx.getTransform();
  if (!m.is2D) return null;
  const det = m.a * m.d - m.b * m.c;
  if (!Number.isFinite(det) || det === 0) return null;
  // A shadow paints away from its source by its offset and blur, in surface pixels; edge
  // smoothing by a pixel.
  const reach = Math.abs(ctx.shadowOffsetX) + Math.abs(ctx.shadowOffsetY) + 2 * ctx.shadowBlur + 2;
  const x0 = -reach;
  const y0 = -reach;
  const x1 = surface.width! + reach;
  const y1 = surface.height! + reach;
  // Local y of a surface point: the second row of the inverse transform.
  const inv = m.inverse();
  let lo = Infinity;
  let hi = -Infinity;
  for (const [x, y] of [[x0, y0], [x1, y0], [x0, y1], [x1, y1]]) {
    const ly = inv.b * x + inv.d * y + inv.f;
    if (ly < lo) lo = ly;
    if (ly > hi) hi = ly;
  }
  return Number.isFinite(lo) && Number.isFinite(hi) ? [lo, hi] : null;
}

/** The largest shift of a character off its line that the styles ask for. */
function largestShift(t: Drawn): number {
  let shift = 0;
  const styles = t.styles;
  if (!styles) return 0;
  for (const line in styles) {
    const chars = styles[line];
    for (const c in chars) {
      const dy = Math.abs(Number(chars[c]?.deltaY) || 0);
      if (dy > shift) shift = dy;
    }
  }
  return shift;
}

/** The first and last line whose glyphs may reach the band, or null to draw every line. */
function linesInBand(text: FabricText, band: [number, number]): [number, number] | null {
  const t = text as unknown as Drawn;
  const n = t._textLines.length;
  let tallest = 0;
  const impl = T.getHeightOfLineImpl as (this: FabricText, line: number) => number;
  for (let i = 0; i < n; i++) tallest = Math.max(tallest, impl.call(text, i));
  // Glyphs reach past their line's box (tall accents, descenders, a small line height), by
  // well under a line's own height each way; stroke and shifted characters on top.
  const margin = 2 * tallest + text.strokeWidth + largestShift(t);
  if (!Number.isFinite(margin)) return null;
  const [lo, hi] = [band[0] - margin, band[1] + margin];
  let first = n;
  let last = -1;
  let top = -text.height / 2;
  for (let i = 0; i < n; i++) {
    const h = text.getHeightOfLine(i);
    if (top + h >= lo && top <= hi) {
      if (i < first) first = i;
      last = i;
    } else if (top > hi) {
      break;
    }
    top += h;
  }
  return [first, last];
}

steps._render = function (this: FabricText, ctx: CanvasRenderingContext2D) {
  const t = this as unknown as Drawn;
  const band = !t.path && t._textLines.length >= MIN_LINES ? visibleBand(ctx) : null;
  const kept = band && linesInBand(this, band);
  if (!kept || (kept[0] === 0 && kept[1] === t._textLines.length - 1)) {
    libraryRender.call(this, ctx);
    return;
  }
  t.__drawnLines = kept;
  try {
    libraryRender.call(this, ctx);
  } finally {
    delete t.__drawnLines;
  }
};

steps._renderTextLine = function (this: FabricText, method: string, ctx: CanvasRenderingContext2D, line: Line, left: number, top: number, lineIndex: number) {
  const kept = (this as unknown as Drawn).__drawnLines;
  if (kept && (lineIndex < kept[0] || lineIndex > kept[1])) return;
  libraryRenderLine.call(this, method, ctx, line, left, top, lineIndex);
};

const none: Line = [];

/**
 * Runs one of the library's per-character line walks (backgrounds, decorations), when it
 * walks at all, with the lines out of view handed over empty, so it only steps past them. Their widths and heights
 * are read from the caches, which are filled first from the real lines.
 */
function withLinesInView(text: FabricText, walks: boolean, walk: () => void) {
  const t = text as unknown as Drawn;
  const kept = t.__drawnLines;
  if (!kept || !walks) {
    walk();
    return;
  }
  const lines = t._textLines;
  const shown: Line[] = new Array(lines.length);
  for (let i = 0; i < lines.length; i++) {
    if (i >= kept[0] && i <= kept[1]) {
      shown[i] = lines[i];
    } else {
      if (t.__lineWidths[i] === undefined) text.getLineWidth(i);
      text.getHeightOfLine(i);
      shown[i] = none;
    }
  }
  t._textLines = shown;
  try {
    walk();
  } finally {
    t._textLines = lines;
  }
}

steps._renderTextLinesBackground = function (this: FabricText, ctx: CanvasRenderingContext2D) {
  const walks = Boolean(this.textBackgroundColor) || this.styleHas('textBackgroundColor');
  withLinesInView(this, walks, () => libraryBackground.call(this, ctx));
};

steps._renderTextDecoration = function (this: FabricText, ctx: CanvasRenderingContext2D, type: string) {
  const walks = Boolean(this[type as 'underline']) || this.styleHas(type as 'underline');
  withLinesInView(this, walks, () => libraryDecoration.call(this, ctx, type));
};
