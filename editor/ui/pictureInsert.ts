// Pictures and copied elements that reach the canvas from outside the drawing
// tools: the picture button, drops on the canvas area and pastes.
import type { Point } from '../engine/core/types';
import { isTyping } from '../engine/tools/typing';

export const PICTURE_TYPES = 'image/png,image/jpeg,image/gif,image/webp,image/svg+xml';

/** What picture insertion needs of the drawing engine. */
export interface PictureEngine {
  viewOnly: boolean;
  addImage(url: string, x?: number, y?: number): unknown;
  paste(inPlace?: boolean): unknown;
  activeElement(): unknown;
  scenePoint(e: MouseEvent): Point;
}

export interface PictureDeps {
  engine(): PictureEngine | null;
  isDesktop(): boolean;
  pickImageFile(): Promise<string | null>;
  showToast(msg: string): void;
  /** Opens a picker for one picture file in a browser (made anew for every insert). */
  pickBrowserFile?(): Promise<File | null>;
  read?(file: Blob): Promise<string>;
  /** The home screen covers the drawing: a paste there would change a scene the user cannot see. */
  drawingCovered?(): boolean;
}

/** The file's content as a data URL; rejects when it cannot be read. */
export function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('unreadable'));
    reader.onabort = () => reject(new Error('aborted'));
    reader.readAsDataURL(file);
  });
}

/** A file input that is never put into the page; resolves null when nothing is chosen. */
export function pickPictureFile(): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = PICTURE_TYPES;
    input.addEventListener('change', () => resolve(input.files?.[0] ?? null), { once: true });
    input.addEventListener('cancel', () => resolve(null), { once: true });
    input.click();
  });
}

const isPicture = (type: string | undefined): boolean => !!type && type.startsWith('image');

// A picture that cannot be read or decoded is simply not inserted: no toast.
async function place(engine: PictureEngine, read: Promise<string>, toast: string, show: (m: string) => void, at?: Point) {
  try {
    const url = await read;
    await (at ? engine.addImage(url, at.x, at.y) : engine.addImage(url));
    show(toast);
  } catch {
    // nothing inserted
  }
}

export async function insertImage(deps: PictureDeps): Promise<void> {
  const engine = deps.engine();
  if (!engine || engine.viewOnly) return;
  if (deps.isDesktop()) {
    const url = await deps.pickImageFile();
    if (url === null) return;
    await place(engine, Promise.resolve(url), 'Image inserted', deps.showToast);
    return;
  }
  const file = await (deps.pickBrowserFile ?? pickPictureFile)();
  if (!file) return;
  await place(engine, (deps.read ?? readAsDataUrl)(file), `Inserted ${file.name}`, deps.showToast);
}

export function handleDragOver(e: DragEvent): void {
  e.preventDefault();
}

export async function handleDrop(deps: PictureDeps, e: DragEvent): Promise<void> {
  e.preventDefault();
  const engine = deps.engine();
  if (!engine || engine.viewOnly) return;
  const file = e.dataTransfer?.files?.[0];
  if (!file || !isPicture(file.type)) return;
  const at = engine.scenePoint(e);
  await place(engine, (deps.read ?? readAsDataUrl)(file), `Imported ${file.name}`, deps.showToast, at);
}

export async function handlePaste(deps: PictureDeps, e: ClipboardEvent): Promise<void> {
  const engine = deps.engine();
  if (!engine || engine.viewOnly || deps.drawingCovered?.()) return;
  if (isTyping(e.target, engine.activeElement())) return;
  const items = e.clipboardData ? Array.from(e.clipboardData.items) : [];
  const item = items.find((i) => i.kind === 'file' && isPicture(i.type));
  e.preventDefault();
  const file = item?.getAsFile();
  if (file) {
    await place(engine, (deps.read ?? readAsDataUrl)(file), 'Pasted image', deps.showToast);
    return;
  }
  // Only the engine's own clipboard becomes elements; system text never does.
  try {
    await engine.paste();
  } catch {
    // nothing pasted
  }
}
