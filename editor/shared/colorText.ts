// Colour texts accepted from storage, documents and links: only the forms the editor
// itself writes. Anything else (a "url(...)" among them) could make the page fetch
// an address when a swatch shows it, or fail when the canvas paints it.
const hex = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const part = '\\s*(?:\\d+(?:\\.\\d*)?|\\.\\d+)%?\\s*';
const rgb = new RegExp(`^rgba?\\(${part},${part},${part}(?:,${part})?\\)$`, 'i');

export function isColorText(v: unknown): v is string {
  if (typeof v !== 'string' || v.length > 64) return false;
  return hex.test(v) || rgb.test(v) || v.toLowerCase() === 'transparent';
}
