// Thumbnails arrive from imported documents and share links: only a PNG data
// URL is ever put into an <img>, so no address of any other kind is fetched.
const pngDataUrl = /^data:image\/png;base64,[A-Za-z0-9+/]+={0,2}$/;

export function pngThumb(thumb: unknown): string | null {
  return typeof thumb === 'string' && pngDataUrl.test(thumb) ? thumb : null;
}
