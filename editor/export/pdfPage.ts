// Page sizing of the PDF exports: one scene unit is one point.

/** Largest page side a PDF reader accepts, in user units. */
export const PDF_MAX_SIDE = 14400;

export interface PdfPageSize {
  /** Page width and height in user units. */
  width: number;
  height: number;
  /** Points per user unit (1 for pages within the limit). */
  userUnit: number;
  orientation: 'portrait' | 'landscape';
}

/**
 * A page of width × height points. A page over the limit keeps its whole
 * content by growing the user unit instead of being cropped.
 */
export function pdfPageSize(width: number, height: number): PdfPageSize {
  const w = Math.max(width, 1e-3);
  const h = Math.max(height, 1e-3);
  const side = Math.max(w, h);
  const userUnit = side > PDF_MAX_SIDE ? side / PDF_MAX_SIDE : 1;
  const pw = Math.min(w / userUnit, PDF_MAX_SIDE);
  const ph = Math.min(h / userUnit, PDF_MAX_SIDE);
  return { width: pw, height: ph, userUnit, orientation: pw > ph ? 'landscape' : 'portrait' };
}
