import { createElement, StrictMode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import { App } from './App';

// Each render of a style editor (the properties panel's, or the tool strip's when compact).
const styleEditorRenders = vi.hoisted(() => ({ panel: 0, strip: 0 }));
vi.mock('./properties/StyleEditor', async (importOriginal) => {
  const real = await importOriginal<typeof import('./properties/StyleEditor')>();
  function CountedStyleEditor(props: Parameters<typeof real.StyleEditor>[0]) {
    if (props.compact) styleEditorRenders.strip++;
    else styleEditorRenders.panel++;
    return createElement(real.StyleEditor, props);
  }
  return { ...real, StyleEditor: CountedStyleEditor };
});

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

describe('App renders', () => {
  const scene = { id: 'renderscen', name: 'Renders', created: 1, modified: 1, scene: null, gridMode: 'dot', gridSize: 10, background: 'quarn', scale: null };

  /** Pointer events as the canvas hears them, at page positions. */
  function pointer(type: string, x: number, y: number, buttons: number) {
    const target = window.__plotch!.engine.canvas.upperCanvasEl;
    target.dispatchEvent(new PointerEvent(type, {
      bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0, buttons, pointerId: 1, pointerType: 'mouse', isPrimary: true,
    }));
  }
  const moves = (from: number, y: number, buttons: number) => {
    for (let i = 1; i <= 50; i++) pointer('pointermove', from + i * 4, y, buttons);
  };
  const settle = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50)));

  it('pointer moves re-render neither style editor, while the status bar follows them', async () => {
    mount(false, { 'quarnplotch:scenes': JSON.stringify([scene]), 'quarnplotch:activeScene': scene.id });
    await until(() => !!window.__plotch?.engine && !!document.querySelector('.scene-toggle'));
    await userEvent.keyboard('r');
    await until(() => !!document.querySelector('.tool-strip.visible'));
    await settle();

    // A drag that draws a rectangle: only its end changes the editor's state.
    styleEditorRenders.strip = 0;
    styleEditorRenders.panel = 0;
    pointer('pointerdown', 300, 300, 1);
    moves(300, 400, 1);
    await settle();
    expect(styleEditorRenders).toEqual({ panel: 0, strip: 0 });
    const last = window.__plotch!.engine.canvas.getScenePoint(new PointerEvent('pointermove', { clientX: 500, clientY: 400 }));
    expect(text('cursor')).toBe(`${Math.round(last.x)}, ${Math.round(last.y)}`);
    pointer('pointerup', 500, 400, 0);
    await until(() => window.__plotch!.engine.count() === 1);

    // The properties panel, open on a selection, with the pointer moving over empty canvas.
    await userEvent.keyboard('v');
    window.__plotch!.engine.selectAll();
    await until(() => !!document.querySelector('.properties-panel-float.visible'));
    await settle();
    styleEditorRenders.panel = 0;
    moves(600, 600, 0);
    await settle();
    expect(styleEditorRenders.panel).toBe(0);

    // Other state of the editor (the scenes panel opening) leaves the properties panel alone too.
    await userEvent.click(document.querySelector<HTMLElement>('.scene-toggle')!);
    await until(() => !!document.querySelector('.scene-panel'));
    await settle();
    expect(styleEditorRenders.panel).toBe(0);
  });
});
