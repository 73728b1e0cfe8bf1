import { expect, test } from 'vitest';
import { printDocument } from './printDocument';

test('print page holds title, exact style and the picture with its print handler', () => {
  const html = printDocument('data:image/png;base64,iVBORw0KGgo=');
  expect(html).toContain('<title>Quarn Plotch</title>');
  expect(html).toContain('<style>@page{margin:12mm}body{margin:0}img{width:100%;height:auto}</style>');
  expect(html).toContain('<img src="data:image/png;base64,iVBORw0KGgo=" onload="window.focus();window.print();">');
  expect(html.match(/<img/g)).toHaveLength(1);
});

test.each([['data:,'], ['data:image/png;base64,"><script>alert(1)</script>'], ['javascript:alert(1)']])('refuses %s', (url) => {
  expect(() => printDocument(url)).toThrow();
});
