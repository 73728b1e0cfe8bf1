// A PDF file of one page that shows one picture whose rows are deflated already: the file is
// written around the picture's bytes as they are, without a PDF library turning megabytes of
// samples into text and back.
import type { PdfPageSize } from './pdfPage';
import type { PdfRaster } from './pdfRaster';
import { joinBytes } from '../shared/joinBytes';

/** A number as PDF writes it: at most 9 decimals, no exponent. */
export function pdfNumber(v: number): string {
  const s = v.toFixed(9).replace(/\.?0+$/, '');
  return s === '-0' ? '0' : s;
}

const latin1 = (s: string) => Uint8Array.from(s, (c) => c.charCodeAt(0));

function imageDict(r: PdfRaster, colors: 1 | 3, extra: string, length: number): string {
  const space = colors === 3 ? '/DeviceRGB' : '/DeviceGray';
  return `<</Type /XObject\n/Subtype /Image\n/Width ${r.width}\n/Height ${r.height}\n/ColorSpace ${space}\n/BitsPerComponent 8\n`
    + `/Filter /FlateDecode\n/DecodeParms <</Predictor 15 /Colors ${colors} /BitsPerComponent 8 /Columns ${r.width}>>\n${extra}/Length ${length}\n>>`;
}

/** The PDF file: the page of `page`'s size, the picture over all of it, its alpha (if any) as a soft mask. */
export function rasterPdf(r: PdfRaster, page: PdfPageSize): Uint8Array<ArrayBuffer> {
  const w = pdfNumber(page.width);
  const h = pdfNumber(page.height);
  const content = `q\n${w} 0 0 ${h} 0 0 cm\n/Im0 Do\nQ`;
  const unit = page.userUnit !== 1 ? `/UserUnit ${pdfNumber(page.userUnit)}\n` : '';
  const objects: (string | [string, Uint8Array])[] = [
    '<</Type /Catalog\n/Pages 2 0 R\n>>',
    '<</Type /Pages\n/Kids [3 0 R]\n/Count 1\n>>',
    `<</Type /Page\n/Parent 2 0 R\n/MediaBox [0 0 ${w} ${h}]\n${unit}/Resources 4 0 R\n/Contents 5 0 R\n>>`,
    '<</ProcSet [/PDF /ImageC /ImageB]\n/XObject <</Im0 6 0 R>>\n>>',
    [`<</Length ${content.length}>>`, latin1(content)],
    [imageDict(r, 3, r.alpha ? '/SMask 7 0 R\n' : '', r.rgb.length), r.rgb],
  ];
  if (r.alpha) objects.push([imageDict(r, 1, '', r.alpha.length), r.alpha]);

  const parts: Uint8Array[] = [];
  let size = 0;
  const put = (p: Uint8Array) => {
    parts.push(p);
    size += p.length;
  };
  // The second line's bytes over 127 mark the file as binary to programs that look.
  put(Uint8Array.from([...latin1('%PDF-1.4\n%'), 0xe2, 0xe3, 0xcf, 0xd3, 0x0a]));
  const offsets: number[] = [];
  objects.forEach((o, i) => {
    offsets.push(size);
    if (typeof o === 'string') {
      put(latin1(`${i + 1} 0 obj\n${o}\nendobj\n`));
      return;
    }
    put(latin1(`${i + 1} 0 obj\n${o[0]}\nstream\n`));
    put(o[1]);
    put(latin1('\nendstream\nendobj\n'));
  });
  const xref = size;
  const rows = offsets.map((at) => `${String(at).padStart(10, '0')} 00000 n \n`).join('');
  put(latin1(`xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${rows}trailer\n<</Size ${objects.length + 1}\n/Root 1 0 R\n>>\nstartxref\n${xref}\n%%EOF\n`));

  return joinBytes(parts, size);
}
