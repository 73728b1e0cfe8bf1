// Text pieces of the SVG export.
import type { ExportRegion } from './region';

/**
 * Shortest decimal text that reads back as the same number, never in
 * exponent form (SVG attribute readers differ on exponents).
 */
export function svgNumber(n: number): string {
  if (!Number.isFinite(n) || n === 0) return '0';
  const abs = String(Math.abs(n));
  const m = /^(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(abs);
  let text = abs;
  if (m) {
    const digits = m[1] + (m[2] ?? '');
    const pointAt = 1 + Number(m[3]);
    if (pointAt <= 0) text = '0.' + '0'.repeat(-pointAt) + digits;
    else if (pointAt >= digits.length) text = digits + '0'.repeat(pointAt - digits.length);
    else text = digits.slice(0, pointAt) + '.' + digits.slice(pointAt);
  }
  return (n < 0 ? '-' : '') + text;
}

/**
 * Characters XML 1.0 allows nowhere in a document: the C0 controls but tab, line feed and
 * carriage return; U+FFFE and U+FFFF; surrogates that make no pair.
 */
const notXmlChar = /[^\t\n\r\x20-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/gu;

/**
 * The text with what XML cannot hold left out, so that every XML reader takes the file. A vertical
 * tab and a form feed, which the canvas draws as a space (a soft line break pasted from a word
 * processor is a vertical tab), become one.
 */
export function xmlSafe(text: string): string {
  return text.replace(notXmlChar, (c) => (c === '\v' || c === '\f' ? ' ' : ''));
}

export function escapeXmlAttr(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&apos;');
}

export function backgroundRect(region: ExportRegion, color: string): string {
  return `<rect x="${svgNumber(region.left)}" y="${svgNumber(region.top)}" width="${svgNumber(region.width)}" height="${svgNumber(region.height)}" fill="${escapeXmlAttr(color)}"/>`;
}

/**
 * Puts the background rect right after the first svg start tag, so it is the
 * first thing drawn. Without a colour, or without an svg tag, the text is
 * returned unchanged.
 */
export function insertBackground(svg: string, region: ExportRegion, color: string | null | undefined): string {
  if (!color) return svg;
  const start = svg.indexOf('<svg');
  if (start < 0) return svg;
  const end = svg.indexOf('>', start);
  if (end < 0) return svg;
  return svg.slice(0, end + 1) + backgroundRect(region, color) + svg.slice(end + 1);
}

/** A repeating picture fill as the SVG export writes it. */
export interface PatternTile {
  id: string;
  href: string;
  sourceWidth: number;
  sourceHeight: number;
  offsetX: number;
  offsetY: number;
  repeat: string;
  /** The tile's scale on the canvas (the pattern transform of a pure scaling). */
  scaleX: number;
  scaleY: number;
}

const fraction = (n: number) => (Number.isFinite(n) ? n : 0);

/**
 * The pattern element for a fill of an element of the given size. The tile
 * has the size the canvas paints it at: the canvas library's own SVG leaves
 * the pattern transform out and so writes scaled tiles at their bitmap size.
 */
export function patternElement(tile: PatternTile, width: number, height: number): string {
  const tileW = tile.sourceWidth * tile.scaleX;
  const tileH = tile.sourceHeight * tile.scaleY;
  const x = fraction(tile.offsetX / width);
  const y = fraction(tile.offsetY / height);
  const w = tile.repeat === 'repeat-y' || tile.repeat === 'no-repeat' ? 1 + Math.abs(x) : fraction(tileW / width);
  const h = tile.repeat === 'repeat-x' || tile.repeat === 'no-repeat' ? 1 + Math.abs(y) : fraction(tileH / height);
  return [
    `<pattern id="SVGID_${escapeXmlAttr(tile.id)}" x="${svgNumber(x)}" y="${svgNumber(y)}" width="${svgNumber(w)}" height="${svgNumber(h)}">`,
    `<image x="0" y="0" width="${svgNumber(tileW)}" height="${svgNumber(tileH)}" xlink:href="${escapeXmlAttr(tile.href)}"></image>`,
    '</pattern>',
    '',
  ].join('\n');
}
