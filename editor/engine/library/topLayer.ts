// The canvas layer's top surface (the box of a drag selection, a freehand stroke as it is drawn,
// a text's cursor) is blank most of the time. A blank surface the size of the view still costs
// a full copy for the compositor on every frame that shows anything new, and a blend of the
// whole view on top of the others. While it is blank it is made transparent by style, which the
// browser composites without copying; it keeps taking pointer input. The first paint on it
// shows it again before that frame, and a clear of the whole surface hides it.
import type { Canvas } from 'fabric';
import { replaceMember } from './patch';

/** The context's calls that put pixels on the surface. */
const paints = ['fill', 'stroke', 'fillRect', 'strokeRect', 'fillText', 'strokeText', 'drawImage', 'putImageData'] as const;

/** Whether a clear of (0, 0, w, h) through the context's transform reaches every pixel of its surface. */
function clearsAll(ctx: CanvasRenderingContext2D, w: number, h: number): boolean {
  const m = ctx.getTransform();
  if (m.b !== 0 || m.c !== 0 || m.a <= 0 || m.d <= 0) return false;
  const el = ctx.canvas;
  return m.e <= 0 && m.f <= 0 && m.e + w * m.a >= el.width && m.f + h * m.d >= el.height;
}

/** Keeps the canvas's top surface out of the compositor's way while nothing is drawn on it. */
export function hideBlankTop(canvas: Canvas) {
  const el = canvas.upperCanvasEl;
  const ctx = canvas.contextTop;
  if (!el || !ctx) return;
  let blank = false;
  const hide = () => {
    blank = true;
    el.style.opacity = '0';
  };
  const show = () => {
    blank = false;
    el.style.opacity = '';
  };
  const own = ctx as unknown as Record<string, (...a: unknown[]) => unknown>;
  for (const k of paints) {
    replaceMember('contextTop', own, k, (plain) => {
      const paint = plain.bind(ctx);
      return (...a: unknown[]) => {
        if (blank) show();
        return paint(...a);
      };
    });
  }
  const c = canvas as Canvas & { clearContext(ctx: CanvasRenderingContext2D): void };
  replaceMember('canvas', c, 'clearContext', (plain) => {
    const clear = plain.bind(canvas);
    return (target: CanvasRenderingContext2D) => {
      clear(target);
      if (target === ctx && !blank && clearsAll(ctx, canvas.width, canvas.height)) hide();
    };
  });
  hide();
}
