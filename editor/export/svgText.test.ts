import { describe, expect, test } from 'vitest';
import { backgroundRect, insertBackground, patternElement, svgNumber, xmlSafe, type PatternTile } from './svgText';

describe('svgNumber', () => {
  test.each([
    [0, '0'],
    [-0, '0'],
    [24, '24'],
    [-76, '-76'],
    [0.1 + 0.2, '0.30000000000000004'],
    [100.6, '100.6'],
    [1e21, '1000000000000000000000'],
    [1.5e-7, '0.00000015'],
    [-2.5e-8, '-0.000000025'],
    [1.25e22, '12500000000000000000000'],
  ])('%s → %s', (n, want) => {
    expect(svgNumber(n)).toBe(want);
    expect(Number(svgNumber(n))).toBe(n === 0 ? 0 : n);
  });
});

describe('xmlSafe', () => {
  test.each([
    ['a vertical tab and a form feed: a space, as the canvas draws them', 'one\vtwo\fthree', 'one two three'],
    ['other C0 controls: left out', 'a\u0000b\u0001c\u0008d\u000Ee\u001Ff', 'abcdef'],
    ['U+FFFE and U+FFFF: left out', 'a\uFFFEb\uFFFFc', 'abc'],
    ['surrogates that make no pair: left out', 'a\uD800b\uDC00c\uDBFF', 'abc'],
    ['tab, line feed, carriage return, DEL, C1, U+FFFD and pairs: kept', 'a\tb\nc\rd\u007Fe\u0085f\uFFFDg\uD83D\uDE00h\uE000', 'a\tb\nc\rd\u007Fe\u0085f\uFFFDg\uD83D\uDE00h\uE000'],
    ['in an attribute as in a text', '<text font-family="A\u0001B">x\u000By</text>', '<text font-family="AB">x y</text>'],
  ])('%s', (_name, text, want) => {
    expect(xmlSafe(text)).toBe(want);
  });
});

describe('insertBackground', () => {
  const region = { left: -24.5, top: 10, width: 300, height: 0.1 + 0.2 };
  const doc = '<?xml version="1.0"?>\n<!DOCTYPE svg PUBLIC "x">\n<svg xmlns="http://www.w3.org/2000/svg" width="300">\n<desc>d</desc><svg id="inner"></svg></svg>';

  test('rect goes right after the first svg start tag, attributes in order', () => {
    const out = insertBackground(doc, region, '#0a0a0c');
    expect(out).toContain('width="300">' + '<rect x="-24.5" y="10" width="300" height="0.30000000000000004" fill="#0a0a0c"/>' + '\n<desc>');
    expect(out.match(/<rect/g)).toHaveLength(1);
  });

  test.each([[''], [null], [undefined]])('no colour (%s) leaves the text unchanged', (color) => {
    expect(insertBackground(doc, region, color)).toBe(doc);
  });

  test('a colour cannot break out of its attribute', () => {
    expect(backgroundRect(region, '"/><script>')).toContain('fill="&quot;/&gt;&lt;script&gt;"/>');
  });
});

describe('patternElement', () => {
  const tile: PatternTile = {
    id: '7', href: 'data:image/png;base64,AA', sourceWidth: 40, sourceHeight: 24,
    offsetX: 0, offsetY: 0, repeat: 'repeat', scaleX: 0.5, scaleY: 0.5,
  };
  const attrs = (svg: string, tag: string) => Object.fromEntries(
    [...new RegExp(`<${tag} ([^>]*)>`).exec(svg)![1].matchAll(/(\S+)="([^"]*)"/g)].map((m) => [m[1], m[2]]),
  );

  test.each([
    // tile drawn at half its bitmap size on a 100 × 60 element
    ['repeat', tile, { width: '0.2', height: '0.2' }, { width: '20', height: '12' }],
    ['unscaled', { ...tile, scaleX: 1, scaleY: 1 }, { width: '0.4', height: '0.4' }, { width: '40', height: '24' }],
    ['repeat-x', { ...tile, repeat: 'repeat-x', offsetY: 30 }, { width: '0.2', height: '1.5', y: '0.5' }, { width: '20', height: '12' }],
    ['no-repeat', { ...tile, repeat: 'no-repeat' }, { width: '1', height: '1' }, { width: '20', height: '12' }],
  ])('%s', (_name, t, pattern, image) => {
    const svg = patternElement(t, 100, 60);
    expect(attrs(svg, 'pattern')).toMatchObject({ id: 'SVGID_7', ...pattern });
    expect(attrs(svg, 'image')).toMatchObject({ x: '0', y: '0', ...image, 'xlink:href': t.href });
  });

  test('an element without width gives tiles of width 0, not NaN', () => {
    expect(attrs(patternElement(tile, 0, 60), 'pattern')).toMatchObject({ x: '0', width: '0' });
  });

  test('the picture address cannot break out of its attribute', () => {
    expect(patternElement({ ...tile, href: '"><script>' }, 100, 60)).toContain('xlink:href="&quot;&gt;&lt;script&gt;"');
  });
});
