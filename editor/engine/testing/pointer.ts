// Test helper: real pointer and key events on an engine's canvas, at drawing-area pixels.
import type { CanvasEngine } from '../index';

export type Mods = { shiftKey?: boolean; altKey?: boolean; button?: number; pointerType?: string; pressure?: number };

const pointerTypes: Record<string, string> = { mousedown: 'pointerdown', mousemove: 'pointermove', mouseup: 'pointerup' };

/**
 * The canvas listens to pointer events; a press, move or release named the
 * mouse way is sent as the pointer event a mouse would give (or a pen, with
 * `pointerType` and `pressure`). Releases go to the document, as the canvas
 * listens for them there once a press has started.
 */
export function dispatchPointer(el: HTMLElement, type: string, init: PointerEventInit) {
  const pointerType = pointerTypes[type];
  const ev = pointerType
    ? new PointerEvent(pointerType, { pointerId: 1, isPrimary: true, pointerType: 'mouse', ...init })
    : new MouseEvent(type, init);
  (type === 'mouseup' ? document : el).dispatchEvent(ev);
}

export function fire(e: CanvasEngine, type: string, x: number, y: number, mods: Mods = {}) {
  const el = e.canvas.upperCanvasEl;
  const r = el.getBoundingClientRect();
  dispatchPointer(el, type, {
    bubbles: true, cancelable: true, clientX: r.left + x, clientY: r.top + y,
    button: mods.button ?? 0, buttons: type === 'mouseup' ? 0 : 1,
    shiftKey: mods.shiftKey ?? false, altKey: mods.altKey ?? false,
    ...(mods.pointerType ? { pointerType: mods.pointerType } : {}),
    ...(mods.pressure !== undefined ? { pressure: mods.pressure } : {}),
  });
}

export function drag(e: CanvasEngine, from: [number, number], to: [number, number], mods: Mods = {}, steps = 3) {
  fire(e, 'mousedown', from[0], from[1], mods);
  for (let i = 1; i <= steps; i++) {
    fire(e, 'mousemove', from[0] + ((to[0] - from[0]) * i) / steps, from[1] + ((to[1] - from[1]) * i) / steps, mods);
  }
  fire(e, 'mouseup', to[0], to[1], mods);
}

export function click(e: CanvasEngine, x: number, y: number, mods: Mods = {}) {
  fire(e, 'mousedown', x, y, mods);
  fire(e, 'mouseup', x, y, mods);
}

export function key(k: string, type = 'keydown') {
  window.dispatchEvent(new KeyboardEvent(type, { key: k, bubbles: true, cancelable: true }));
}
