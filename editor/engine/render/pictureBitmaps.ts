// Pictures are drawn from a bitmap decoded off the page's thread, at most `SHOWN_MAX_SIDE`
// pixels on a side. The picture element keeps its loaded picture as its original: its stored
// source (the data URL it came from, every pixel of it), its natural size and its SVG are that
// picture's; only its drawing comes from the bitmap, through the canvas layer's own scaling of a
// drawn element that is smaller than the original (the one its resize filter uses).
// Every picture element the program makes goes through here: inserted, loaded, restored by undo,
// pasted or duplicated. Where no bitmap can be made (an SVG picture, which is drawn at the size
// it is shown; a browser without workers), the picture is drawn from its original as before.
import { FabricImage } from 'fabric';
import { shownSize } from '../geom/imageFit';
import { replaceMember } from '../library/patch';

export type DecodeRequest = { id: number; src: string; width: number; height: number; scaled: boolean };
export type DecodeReply = { id: number; bitmap: ImageBitmap } | { id: number; error: string };

type Drawn = HTMLImageElement | ImageBitmap;
type PictureInternals = Omit<FabricImage, '_element' | '_originalElement'> & { _element: Drawn; _originalElement: HTMLImageElement; _filterScalingX: number; _filterScalingY: number };

let worker: Worker | null | undefined;
let nextId = 0;
const replies = new Map<number, (r: DecodeReply) => void>();
/** One decode at a time: each holds the whole picture at full size while it lasts. */
let turn: Promise<unknown> = Promise.resolve();

/** A worker that cannot load or dies fails the decodes in flight; the next decode starts another. */
function stopWorker() {
  worker?.terminate();
  worker = undefined;
  const waiting = [...replies.entries()];
  replies.clear();
  for (const [id, answer] of waiting) answer({ id, error: 'decoder stopped' });
}

function decoder(): Worker | null {
  if (worker !== undefined) return worker;
  try {
    worker = new Worker(new URL('./pictureDecode.worker.ts', import.meta.url), { type: 'module' });
  } catch {
    worker = null;
    return null;
  }
  worker.onmessage = (e: MessageEvent<DecodeReply>) => {
    const answer = replies.get(e.data.id);
    replies.delete(e.data.id);
    answer?.(e.data);
  };
  worker.onerror = stopWorker;
  worker.onmessageerror = stopWorker;
  return worker;
}

function decode(src: string, width: number, height: number): Promise<ImageBitmap | null> {
  const run = turn.then(() => {
    const w = decoder();
    if (!w) return null;
    const id = nextId++;
    const size = shownSize(width, height);
    const scaled = size.width !== width || size.height !== height;
    return new Promise<ImageBitmap | null>((resolve) => {
      replies.set(id, (r) => resolve('bitmap' in r ? r.bitmap : null));
      w.postMessage({ id, src, width: size.width, height: size.height, scaled } satisfies DecodeRequest);
    });
  });
  turn = run;
  return run;
}

/** Bitmaps of pictures made lately, by source, for as long as an element still draws from them. */
const shownBySource = new Map<string, WeakRef<ImageBitmap> | Promise<ImageBitmap | null>>();
const forget = new FinalizationRegistry<string>((src) => {
  const held = shownBySource.get(src);
  if (held instanceof WeakRef && !held.deref()) shownBySource.delete(src);
});

function shownBitmap(src: string, width: number, height: number): Promise<ImageBitmap | null> {
  const held = shownBySource.get(src);
  if (held instanceof Promise) return held;
  const bitmap = held?.deref();
  if (bitmap) return Promise.resolve(bitmap);
  const made = decode(src, width, height).then((b) => {
    if (b) {
      shownBySource.set(src, new WeakRef(b));
      forget.register(b, src);
    } else shownBySource.delete(src);
    return b;
  });
  shownBySource.set(src, made);
  return made;
}

/** Rasters the browser decodes; an SVG picture is drawn at the size it is shown and stays as it is. */
const decodesToBitmap = (src: string) => /^data:image\/(?!svg\+xml[;,])/i.test(src);

/** The picture's natural size, that of its original (the bitmap it is drawn from may be smaller). */
export function naturalSize(img: FabricImage): { width: number; height: number } {
  const el = (img as unknown as PictureInternals)._originalElement as HTMLImageElement | undefined;
  return { width: el?.naturalWidth || el?.width || 0, height: el?.naturalHeight || el?.height || 0 };
}

/** Has the picture drawn from its off-thread bitmap; it stays drawn from its original when none can be made. */
export async function drawFromBitmap(img: FabricImage): Promise<void> {
  const p = img as unknown as PictureInternals;
  const original = p._originalElement;
  if (!(original instanceof HTMLImageElement) || !decodesToBitmap(original.src)) return;
  const { width, height } = naturalSize(img);
  if (!width || !height) return;
  const bitmap = await shownBitmap(original.src, width, height);
  if (!bitmap) return;
  p._element = bitmap;
  p._filterScalingX = bitmap.width / width;
  p._filterScalingY = bitmap.height / height;
  img.dirty = true;
}

type SvgInternals = PictureInternals & { _toSVG(): string[] };

/** Loaded pictures drawn from bitmaps of their shown size; their SVG still holds the stored picture. */
export function drawPicturesFromBitmaps() {
  replaceMember('FabricImage', FabricImage, 'fromObject', (layerFromObject) => async function (this: typeof FabricImage, ...args: Parameters<typeof FabricImage.fromObject>) {
    const img = await layerFromObject.apply(this, args);
    await drawFromBitmap(img);
    return img;
  } as typeof FabricImage.fromObject);

  /** The SVG holds the stored picture at its natural size, not the bitmap it is drawn from. */
  replaceMember('FabricImage.prototype', FabricImage.prototype as unknown as SvgInternals, '_toSVG', (layerToSVG) => function (this: SvgInternals) {
    const drawn = this._element;
    this._element = this._originalElement;
    try {
      return layerToSVG.call(this);
    } finally {
      this._element = drawn;
    }
  });
}
