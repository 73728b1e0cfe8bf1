// Test helper: an engine on a fixed-size host in the page.
import { afterEach } from 'vitest';
import { CanvasEngine } from '../index';

export interface Mounted {
  engine: CanvasEngine;
  host: HTMLDivElement;
  bg: HTMLCanvasElement;
  notifications: () => number;
  unmount: () => void;
}

export function mountEngine(width = 1000, height = 800): Mounted {
  const wrap = document.createElement('div');
  wrap.style.cssText = `position:absolute;left:0;top:0;width:${width}px;height:${height}px`;
  const bg = document.createElement('canvas');
  bg.style.cssText = 'position:absolute;left:0;top:0';
  const host = document.createElement('div');
  host.style.cssText = `position:absolute;left:0;top:0;width:${width}px;height:${height}px`;
  wrap.append(bg, host);
  document.body.appendChild(wrap);
  const engine = new CanvasEngine(host, bg);
  let count = 0;
  engine.on(() => count++);
  return {
    engine,
    host,
    bg,
    notifications: () => count,
    unmount: () => {
      engine.dispose();
      wrap.remove();
    },
  };
}

/** A tiny PNG as a data URL, drawn on a page canvas. */
export function pngDataURL(w = 4, h = 3, color = '#3366ff'): string {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const ctx = c.getContext('2d')!;
  ctx.fillStyle = color;
  ctx.fillRect(0, 0, w, h);
  return c.toDataURL('image/png');
}

/** A way to mount engines in the tests of a file, each unmounted after its test. */
export function mountsForEachTest(): (width?: number, height?: number) => CanvasEngine {
  let mounted: Mounted[] = [];
  afterEach(() => {
    for (const m of mounted) m.unmount();
    mounted = [];
  });
  return (width, height) => {
    const m = mountEngine(width, height);
    mounted.push(m);
    return m.engine;
  };
}
