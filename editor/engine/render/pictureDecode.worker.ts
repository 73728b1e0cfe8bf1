// Decodes a picture off the page's thread, scaled down to the bitmap it is drawn from: a
// picture of many megapixels would hold the page for seconds where it is first drawn.
import type { DecodeReply, DecodeRequest } from './pictureBitmaps';

const reply = (message: DecodeReply, transfer: Transferable[] = []) => (self as unknown as Worker).postMessage(message, transfer);

self.onmessage = async (event: MessageEvent<DecodeRequest>) => {
  const { id, src, width, height, scaled } = event.data;
  try {
    const blob = await (await fetch(src)).blob();
    // Turned by the picture's own orientation, as the browser shows it elsewhere (the default).
    const bitmap = await (scaled ? createImageBitmap(blob, { resizeWidth: width, resizeHeight: height, resizeQuality: 'high' }) : createImageBitmap(blob));
    reply({ id, bitmap }, [bitmap]);
  } catch (err) {
    reply({ id, error: String(err) });
  }
};
