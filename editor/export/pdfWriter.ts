// Builds PDF files of whole-page pictures: one page per picture, 1 unit = 1 point.
import type { jsPDF } from 'jspdf';
import { lazyModule } from './lazyModule';
import { pdfPageSize } from './pdfPage';

/** The PDF library is large: it loads with the first PDF, not with the page. */
const loadPdfLibrary = lazyModule(() => import('jspdf'));

export interface PdfPicture {
  /** Page size in points. */
  width: number;
  height: number;
  png: string | Uint8Array;
}

/**
 * Pages are made one at a time, so only one picture is held at once. Pages
 * over the reader's size limit get a larger user unit instead of being cropped.
 */
export async function buildPdf(count: number, picture: (i: number) => PdfPicture): Promise<Uint8Array<ArrayBuffer>> {
  const { jsPDF: Pdf } = await loadPdfLibrary();
  let doc: jsPDF | null = null;
  for (let i = 0; i < count; i++) {
    const pic = picture(i);
    const page = pdfPageSize(pic.width, pic.height);
    const format: [number, number] = [page.width, page.height];
    if (!doc) doc = new Pdf({ unit: 'pt', format, orientation: page.orientation, compress: true });
    else doc.addPage(format, page.orientation);
    doc.getPageInfo(i + 1).pageContext.userUnit = page.userUnit;
    doc.addImage(pic.png, 'PNG', 0, 0, page.width, page.height, undefined, 'FAST');
  }
  if (!doc) throw new Error('a PDF needs at least one page');
  return new Uint8Array(doc.output('arraybuffer'));
}
