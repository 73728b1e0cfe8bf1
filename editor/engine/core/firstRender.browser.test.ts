import { afterEach, expect, test, vi } from 'vitest';
import { Rect } from 'fabric';
import { mountEngine, type Mounted } from '../testing/mountEngine';

// The handwriting face, once in, has every engine draw again: held back here, so that the
// renders counted are the engine's own.
vi.spyOn(document.fonts, 'load').mockReturnValue(new Promise<FontFace[]>(() => {}));

let m: Mounted | undefined;
afterEach(() => m?.unmount());

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => r()));

test('a new engine leaves its empty first render out of the first frame and makes it at the next', async () => {
  m = mountEngine();
  const renders = vi.spyOn(m.engine.canvas, 'renderAll');
  await frame();
  expect(renders).not.toHaveBeenCalled();
  await frame();
  expect(renders).toHaveBeenCalledTimes(1);
});

test('an element added to a new engine before its first frame is drawn in that frame', async () => {
  m = mountEngine();
  const renders = vi.spyOn(m.engine.canvas, 'renderAll');
  m.engine.canvas.add(new Rect({ left: 10, top: 10, width: 50, height: 40, originX: 'left', originY: 'top', fill: '#ff0000', strokeWidth: 0 }));
  await frame();
  expect(renders).toHaveBeenCalledTimes(1);
  expect([...m.engine.canvas.getContext().getImageData(30, 30, 1, 1).data]).toEqual([255, 0, 0, 255]);
});
