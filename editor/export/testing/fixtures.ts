// Test helpers: a canvas set up as the engine sets up its own, and capture of downloads.
import { Canvas } from 'fabric';
import { afterEach, beforeEach, vi } from 'vitest';

export function makeCanvas(width = 800, height = 600): Canvas {
  const el = document.createElement('canvas');
  document.body.appendChild(el);
  return new Canvas(el, {
    width,
    height,
    backgroundColor: 'transparent',
    preserveObjectStacking: true,
    selection: true,
    enableRetinaScaling: true,
  });
}

export type Downloads = ReturnType<typeof captureDownloads>;

/** A fresh canvas and download capture for each test of the file, both undone after it; `onMount` receives them. */
export function canvasForEachTest(onMount: (canvas: Canvas, downloads: Downloads) => void) {
  let canvas: Canvas | null = null;
  let downloads: Downloads | null = null;
  beforeEach(() => {
    canvas = makeCanvas();
    downloads = captureDownloads();
    onMount(canvas, downloads);
  });
  afterEach(async () => {
    downloads?.restore();
    vi.restoreAllMocks();
    await canvas?.dispose();
  });
}

export interface Download {
  name: string;
  href: string;
  blob?: Blob;
}

/** Records every download started through a link click, without navigating. */
export function captureDownloads(): { list: Download[]; restore: () => void } {
  const list: Download[] = [];
  const blobs = new Map<string, Blob>();
  const realCreate = URL.createObjectURL.bind(URL);
  const create = vi.spyOn(URL, 'createObjectURL').mockImplementation((obj: Blob | MediaSource) => {
    const url = realCreate(obj);
    if (obj instanceof Blob) blobs.set(url, obj);
    return url;
  });
  const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    list.push({ name: this.download, href: this.href, blob: blobs.get(this.href) });
  });
  return {
    list,
    restore: () => {
      create.mockRestore();
      click.mockRestore();
    },
  };
}

/** Width and height from a PNG's header. */
export function pngSize(bytes: Uint8Array): { width: number; height: number } {
  const sig = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  sig.forEach((b, i) => {
    if (bytes[i] !== b) throw new Error('not a PNG');
  });
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

/** The bytes a download saved: its file, or the data of its address. */
export async function downloadBytes(d: Download): Promise<Uint8Array> {
  return d.blob ? new Uint8Array(await d.blob.arrayBuffer()) : dataUrlBytes(d.href);
}

export function dataUrlBytes(url: string): Uint8Array {
  const bin = atob(url.slice(url.indexOf(',') + 1));
  return Uint8Array.from(bin, (c) => c.charCodeAt(0));
}

export async function decodePixels(url: string): Promise<ImageData> {
  const img = new Image();
  img.src = url;
  await img.decode();
  const c = document.createElement('canvas');
  c.width = img.naturalWidth;
  c.height = img.naturalHeight;
  const ctx = c.getContext('2d')!;
  ctx.drawImage(img, 0, 0);
  return ctx.getImageData(0, 0, c.width, c.height);
}

/** Number of pixels close to the colour. */
export function countColor(data: ImageData, rgb: [number, number, number], tol = 40): number {
  let n = 0;
  for (let i = 0; i < data.data.length; i += 4) {
    if (data.data[i + 3] > 0 && Math.abs(data.data[i] - rgb[0]) <= tol && Math.abs(data.data[i + 1] - rgb[1]) <= tol && Math.abs(data.data[i + 2] - rgb[2]) <= tol) n++;
  }
  return n;
}

export function pixelAt(data: ImageData, x: number, y: number): [number, number, number, number] {
  const i = (y * data.width + x) * 4;
  return [data.data[i], data.data[i + 1], data.data[i + 2], data.data[i + 3]];
}

/** MediaBox entries of every page object of a PDF's text. */
export function pdfPages(bytes: Uint8Array): Array<{ mediaBox: number[]; userUnit: number }> {
  const text = new TextDecoder('latin1').decode(bytes);
  const pages: Array<{ mediaBox: number[]; userUnit: number }> = [];
  const re = /<<\/Type \/Page\n([\s\S]*?)>>/g;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    const box = /\/MediaBox \[([^\]]+)\]/.exec(m[1]);
    const unit = /\/UserUnit ([\d.]+)/.exec(m[1]);
    pages.push({ mediaBox: box ? box[1].trim().split(/\s+/).map(Number) : [], userUnit: unit ? Number(unit[1]) : 1 });
  }
  return pages;
}
