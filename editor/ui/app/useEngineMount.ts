// Makes the one drawing engine on the canvas host and mirrors the state the views show.
import { useEffect, useRef, useState, type RefObject } from 'react';
import type { FabricObject } from 'fabric';
import { CanvasEngine, type EditorEngine } from '../../engine';
import type { Preferences } from '../../scenes/types';
import { loadPrefs } from '../../scenes/store';
import type { SceneController } from '../../scenes/sceneController';
import type { ChromeActions } from '../actions';
import type { CursorReadout } from '../cursorReadout';
import type { HoverDims } from '../HoverLabel';
import { showToast } from '../toasts';

declare global {
  interface Window {
    __plotch?: { engine: CanvasEngine } & Record<string, unknown>;
  }
}

export const STARTUP_DELAY_MS = 50;

export interface CanvasMenu { x: number; y: number; el: FabricObject; }

interface MountDeps {
  /** Where the engine is kept once made; the App reads it from its first render on. */
  engineRef: RefObject<EditorEngine | null>;
  host: RefObject<HTMLDivElement | null>;
  background: RefObject<HTMLCanvasElement | null>;
  /** Takes the stored preferences in without storing them again. */
  adopt(prefs: Preferences): void;
  scenes: SceneController<EditorEngine>;
  cursor: CursorReadout;
  actions: Pick<ChromeActions, 'rememberRecentColor'>;
  onContextMenu(menu: CanvasMenu): void;
  onHoverDims(dims: HoverDims | null): void;
}

export function useEngineMount(deps: MountDeps) {
  const { engineRef, host: hostRef, background: bgCanvasRef, adopt, scenes, cursor, actions, onContextMenu, onHoverDims } = deps;
  const startupDone = useRef<Promise<void>>(Promise.resolve());

  const [ready, setReady] = useState(false);
  const [startedUp, setStartedUp] = useState(false);
  const [zoom, setZoom] = useState(1);
  const [count, setCount] = useState(0);
  const [selection, setSelection] = useState<FabricObject[]>([]);
  const [tick, setTick] = useState(0);
  const [canUndo, setCanUndo] = useState(false);
  const [canRedo, setCanRedo] = useState(false);
  const [scaleActive, setScaleActive] = useState(false);

  // Mount sequence. Written so that a second mount of the same App (a remount)
  // re-installs the listener and callbacks instead of leaving them dead.
  useEffect(() => {
    const host = hostRef.current;
    const bg = bgCanvasRef.current;
    if (!host || !bg) return;
    let engine = engineRef.current;
    if (!engine) {
      const made = new CanvasEngine(host, bg);
      engine = engineRef.current = made;
      const p = loadPrefs();
      adopt(p);
      // Each of these repaints the whole grid: only what differs from the engine's own start.
      if (p.gridMode !== engine.gridMode || p.gridSize !== engine.gridSize) engine.setGrid(p.gridMode, p.gridSize);
      if (p.background !== engine.background) engine.setBackground(p.background);
      engine.snapEnabled = p.smartSnap ?? true;
      scenes.begin();
      startupDone.current = new Promise<void>((resolve) => {
        setTimeout(() => { void scenes.startupLoad().finally(() => { setStartedUp(true); resolve(); }); }, STARTUP_DELAY_MS);
      });
      window.__plotch = { ...window.__plotch, engine: made, scenes, showToast };
    }
    const e = engine;
    e.onCursor = cursor.set;
    e.onContextMenu = (x, y, el) => onContextMenu({ x, y, el });
    e.onHoverDims = (label, x, y) => onHoverDims(label ? { label, x, y } : null);
    e.onColorUsed = (c) => actions.rememberRecentColor(c);
    const off = e.on(() => {
      setZoom(e.getZoom());
      setCount(e.count());
      setSelection(e.getSelection());
      setCanUndo(e.canUndo());
      setCanRedo(e.canRedo());
      setScaleActive(e.scale !== null);
      setTick((t) => t + 1);
      if (!scenes.loadingScene && !e.viewOnly) scenes.scheduleSave();
    });
    e.onGeom = () => setTick((t) => t + 1);
    setReady(true);
    const onResize = () => e.resize();
    window.addEventListener('resize', onResize);
    return () => {
      off();
      window.removeEventListener('resize', onResize);
    };
  }, [engineRef, hostRef, bgCanvasRef, onContextMenu, onHoverDims, actions, adopt, scenes, cursor]);

  return { startupDone, ready, startedUp, zoom, count, selection, setSelection, tick, canUndo, canRedo, scaleActive };
}
