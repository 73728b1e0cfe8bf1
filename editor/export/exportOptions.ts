// The export dialog's choice and the texts it reports with.

export type ExportFormat = 'png' | 'svg' | 'pdf' | 'dxf';
export type ExportAreaChoice = 'full' | 'selection';
export type ExportResolution = 1 | 2 | 4;
export type FrameExportKind = 'png' | 'pdf' | 'pptx';

export interface ExportOptions {
  format: ExportFormat;
  area: ExportAreaChoice;
  resolution: ExportResolution;
}

/** A fresh choice for every opening of the dialog. */
export const defaultExportOptions = (): ExportOptions => ({ format: 'png', area: 'full', resolution: 2 });

export const formatRows: ReadonlyArray<{ format: ExportFormat; label: string; sub: string }> = [
  { format: 'png', label: 'PNG', sub: 'rasterized' },
  { format: 'svg', label: 'SVG', sub: 'vector' },
  { format: 'pdf', label: 'PDF', sub: 'page-sized' },
  { format: 'dxf', label: 'DXF', sub: 'CAD vector' },
];

export const resolutionButtons: ReadonlyArray<{ value: ExportResolution; caption: string }> = [
  { value: 1, caption: 'screen' },
  { value: 2, caption: 'retina' },
  { value: 4, caption: 'print' },
];

export const showsResolution = (f: ExportFormat): boolean => f === 'png';
export const showsArea = (f: ExportFormat): boolean => f === 'png' || f === 'pdf';

/** The export name: the scene's name, or the program's name when it has none. */
export const exportName = (sceneName: string | null | undefined): string => sceneName || 'Quarn Plotch';

export const exportedToast = (name: string, format: Exclude<ExportFormat, 'dxf'>): string => `Exported ${name}.${format}`;

export function dxfToast(exported: number, skipped: number): string {
  const head = `Exported ${exported} shapes to DXF`;
  return skipped > 0 ? `${head} · ${skipped} skipped (images/frames)` : head;
}

const frameNouns: Record<FrameExportKind, string> = { png: 'PNG frames', pdf: 'PDF slides', pptx: 'PPTX slides' };

/** A picture beyond the browser's canvas limit; names the highest lower resolution that fits, where one does. */
export const tooLargeToast = (resolution: ExportResolution, fitting: ExportResolution | null): string =>
  `Too large to export at ${resolution}x` + (fitting ? ` — try a lower resolution (${fitting}x)` : '');

/** A PDF page picture beyond the browser's canvas limit; PDF pages have no lower resolution to offer. */
export const pdfTooLargeToast = 'Too large to export as PDF';

/** How a copy of the drawing as a picture ended, and what the user is told. */
export type ClipboardCopy = 'copied' | 'blocked' | 'tooLarge';
export const clipboardToasts: Readonly<Record<ClipboardCopy, string>> = {
  copied: 'Copied as PNG',
  blocked: 'Clipboard blocked',
  tooLarge: 'Too large to copy as PNG',
};

/** How a print of the drawing ended; "Opening print…" only where a window opened, nothing for a blocked one. */
export type PrintOutcome = 'opened' | 'blocked' | 'tooLarge';
export const printToasts: Readonly<Record<PrintOutcome, string | null>> = {
  opened: 'Opening print…',
  blocked: null,
  tooLarge: 'Too large to print',
};

export const framesToast = (count: number, kind: FrameExportKind): string => `Exported ${count} ${frameNouns[kind]}`;
