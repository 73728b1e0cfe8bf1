// The page written into the print window.

export const PRINT_STYLE = '@page{margin:12mm}body{margin:0}img{width:100%;height:auto}';

/** Only PNG data URLs go into the page, so nothing else can be injected through it. */
export function printDocument(pngDataUrl: string): string {
  if (!/^data:image\/png;base64,[A-Za-z0-9+/=]*$/.test(pngDataUrl)) throw new Error('not a PNG data URL');
  return (
    '<!DOCTYPE html><html><head><title>Quarn Plotch</title>' +
    `<style>${PRINT_STYLE}</style></head>` +
    `<body><img src="${pngDataUrl}" onload="window.focus();window.print();"></body></html>`
  );
}
