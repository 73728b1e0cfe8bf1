// Paints and encodes bands of export pictures off the page's thread.
import { BandSurface, outputBuffers, runBandJob, type BandJob, type FontSource } from './bandJob';

const surface = new BandSurface();

const loaded = new Map<string, Promise<void>>();

/** The page's font faces, loaded once into this worker's own font set. */
function loadFonts(fonts: readonly FontSource[]): Promise<unknown> {
  const set = (self as unknown as { fonts?: FontFaceSet }).fonts;
  if (fonts.length && (!set || typeof FontFace === 'undefined')) return Promise.reject(new Error('No fonts in workers'));
  return Promise.all(fonts.map((f) => {
    const key = JSON.stringify(f);
    let done = loaded.get(key);
    if (!done) {
      const face = new FontFace(f.family, `url(${JSON.stringify(f.url)})`, { style: f.style, weight: f.weight, stretch: f.stretch, unicodeRange: f.unicodeRange });
      done = face.load().then((ready) => void set!.add(ready));
      // A failed load is tried again by the next export.
      done.catch(() => loaded.delete(key));
      loaded.set(key, done);
    }
    return done;
  }));
}

self.onmessage = async (event: MessageEvent<{ id: number; job: BandJob; fonts: FontSource[] }>) => {
  const { id, job, fonts } = event.data;
  const post = (self as unknown as Worker).postMessage.bind(self);
  try {
    if (typeof OffscreenCanvas === 'undefined') throw new Error('No OffscreenCanvas in workers');
    await loadFonts(fonts);
    const out = runBandJob(job, surface);
    post({ id, out }, outputBuffers(out));
  } catch (e) {
    post({ id, error: String(e) });
  }
};
