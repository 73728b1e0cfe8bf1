// The toolbar's two outward addresses, fixed when the editor is built
// (VITE_DOWNLOAD_URL, VITE_QUARN2D_URL); the defaults are placeholders.
export const outwardLinks = {
  download: import.meta.env.VITE_DOWNLOAD_URL || 'https://quarn-plotch.example/download',
  quarn2d: import.meta.env.VITE_QUARN2D_URL || 'https://quarn-2d.example/',
} as const;

export function isOutwardAddress(url: string): boolean {
  try {
    const { protocol } = new URL(url);
    return protocol === 'https:' || protocol === 'http:';
  } catch {
    return false;
  }
}

/**
 * Opens an outward page in a new browsing context with no handle back to the
 * editor. The desktop shell hands such a window to the system browser.
 */
export function openOutward(url: string, open: typeof window.open = window.open.bind(window)): void {
  if (!isOutwardAddress(url)) return;
  open(url, '_blank', 'noopener,noreferrer');
}
