// Paints and encodes bands of export pictures, and paints bands of the view, off the page's thread.
import { BandSurface, outputBuffers, paintSceneBand, paintViewBand, runBandJob, holdScene, type BandJob, type BandOutput, type FontSource, type HeldScene, type ViewJob } from './bandJob';

const surface = new BandSurface();
/** A picture's surface is let go soon after its export: it may hold hundreds of megabytes. */
const PICTURE_KEPT_MS = 5000;
let letGo: ReturnType<typeof setTimeout> | undefined;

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

/** The scene the page last handed over, which view jobs paint from. */
let scene: ReturnType<typeof holdScene> | null = null;

type Message = { scene: HeldScene } | { id: number; job: BandJob; fonts: FontSource[] } | { id: number; viewJob: ViewJob; fonts: FontSource[] };

self.onmessage = async (event: MessageEvent<Message>) => {
  const data = event.data;
  if ('scene' in data) {
    scene = null;
    try {
      if (data.scene.fonts) loadFonts(data.scene.fonts).catch(() => undefined);
      scene = holdScene(data.scene);
    } catch {
      // Held as none: every view job then refuses, and the page draws the view itself.
    }
    return;
  }
  const { id, fonts } = data;
  clearTimeout(letGo);
  const post = (self as unknown as Worker).postMessage.bind(self);
  try {
    if (typeof OffscreenCanvas === 'undefined') throw new Error('No OffscreenCanvas in workers');
    await loadFonts(fonts);
    let out: BandOutput;
    if ('viewJob' in data) {
      const held = scene;
      if (!held || held.version !== data.viewJob.scene) throw new Error('Not the scene held here');
      const t0 = performance.now();
      out = { view: await paintSceneBand(held, data.viewJob, surface) };
      out.ms = { paint: performance.now() - t0, encode: 0 };
    } else {
      out = data.job.format === 'view' ? { view: await paintViewBand(data.job, surface) } : runBandJob(data.job, surface);
      if (data.job.format !== 'view') letGo = setTimeout(() => surface.release(), PICTURE_KEPT_MS);
    }
    post({ id, out }, outputBuffers(out));
  } catch (e) {
    post({ id, error: String(e) });
  }
};
