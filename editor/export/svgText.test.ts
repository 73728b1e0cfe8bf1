import { describe, expect, test } from 'vitest';
import { backgroundRect, insertBackground, svgNumber } from './svgText';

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
