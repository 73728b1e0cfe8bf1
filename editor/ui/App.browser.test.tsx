import { StrictMode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { App } from './App';

let root: Root | null = null;
let box: HTMLDivElement | null = null;

function mount(strict: boolean, stored: Record<string, string> = {}) {
  localStorage.clear();
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
  box = document.createElement('div');
  box.style.cssText = 'position:fixed;inset:0;width:1200px;height:800px';
  document.body.appendChild(box);
  root = createRoot(box);
  root.render(strict ? <StrictMode><App /></StrictMode> : <App />);
}

async function until(check: () => boolean, ms = 5000) {
  const end = performance.now() + ms;
  while (!check()) {
    if (performance.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 20));
  }
}

const text = (field: string) => document.querySelector(`[data-status="${field}"]`)?.textContent;

afterEach(() => {
  root?.unmount();
  box?.remove();
  delete window.__plotch;
  document.documentElement.removeAttribute('style');
});

describe('App', () => {
  it('keeps mirroring the engine after a remount of its effects', async () => {
    mount(true);
    await until(() => !!window.__plotch?.engine);
    const engine = window.__plotch!.engine;
    // The background canvas and one engine's two layers, the engine's own: a remount makes no second engine.
    const canvases = [...document.querySelectorAll('.canvas-area canvas')];
    expect(canvases.map((c) => c.className)).toEqual(['', 'lower-canvas', 'upper-canvas']);
    expect(canvases.slice(1)).toEqual([engine.canvas.lowerCanvasEl, engine.canvas.upperCanvasEl]);
    engine.setZoom(2);
    await until(() => text('zoom') === '200%');
    expect(text('save')).toBe('SAVING...');
  });

  it('marks its root as started only once the stored scene is on the canvas', async () => {
    const rect = (id: string, left: number) => ({
      type: 'Rect', version: '7.3.1', originX: 'left', originY: 'top', left, top: 100, width: 80, height: 60, qpId: id, qpKind: 'rect',
    });
    const record = {
      id: 'aaaaaaaaaa', name: 'A', created: 1, modified: 1, gridMode: 'dot', gridSize: 10, background: 'quarn', scale: null,
      scene: { version: '7.3.1', objects: [rect('r1', 100), rect('r2', 300)], background: 'transparent' },
    };
    mount(false, { 'quarnplotch:scenes': JSON.stringify([record]), 'quarnplotch:activeScene': 'aaaaaaaaaa' });
    await until(() => !!window.__plotch?.engine);
    const engine = window.__plotch!.engine;
    // A slow load (the start-up load begins after this), so a mark set early shows an empty canvas.
    const load = engine.loadSceneJSON.bind(engine);
    engine.loadSceneJSON = async (data) => {
      await new Promise((r) => setTimeout(r, 300));
      return load(data);
    };
    const app = document.getElementById('app')!;
    expect(app.dataset.startup).toBeUndefined();
    // What the canvas holds at the moment the mark appears.
    let countAtMark = -1;
    new MutationObserver((_, obs) => {
      if (app.dataset.startup !== 'done') return;
      countAtMark = engine.count();
      obs.disconnect();
    }).observe(app, { attributes: true, attributeFilter: ['data-startup'] });
    await until(() => countAtMark >= 0);
    expect(countAtMark).toBe(2);
  });

  it('writes the panel colours of the stored background on the document root', async () => {
    mount(false, { 'quarnplotch:prefs': JSON.stringify({ background: 'parchment' }) });
    await until(() => document.documentElement.style.getPropertyValue('--panel-fill') === 'rgb(223, 208, 178)');
    expect(document.documentElement.style.getPropertyValue('--panel-text')).toBe('#1a1a1f');
    expect(window.__plotch!.engine.style.stroke).toBe('#000000');
  });
});
