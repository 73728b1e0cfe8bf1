// Reads a share link off the page's thread; only a link within the bounds is handed back.
import { readLinkText, type LinkReading, type LinkRequest } from './shareLinks';

self.onmessage = async (event: MessageEvent<LinkRequest>) => {
  const { encoded, limit, maxElements } = event.data;
  const reading: LinkReading = await readLinkText(encoded, limit, maxElements);
  (self as unknown as Worker).postMessage(reading);
};
