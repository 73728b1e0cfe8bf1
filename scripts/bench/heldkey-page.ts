// Held arrow key bench page, run in Chromium by scripts/bench-heldkey.mjs: the mixed workload
// of scripts/bench/workload.ts loaded and every element selected, with the editor's key listener
// on the window. The bench then holds an arrow key down through the browser's own input and
// reads `window.__figures`: how many moves ran, the history steps they added, how far the
// selection went, and when the last move was drawn.
import { CanvasEngine } from '../../editor/engine/index';
import * as keyboard from '../../editor/ui/keyboard';
import { sceneText } from './workload';

type Figures = { moves: number; steps: number; moved: number; lastDrawn: number };
type Listen = (target: Window, getContext: () => keyboard.KeyContext | null) => () => void;
const page = window as unknown as { __bench?: { size: number } | { error: string }; __figures?: () => Figures };
const size = Number(new URLSearchParams(location.search).get('size') ?? '10000');
const raf = () => new Promise<number>((r) => requestAnimationFrame(r));

async function run() {
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  const { text } = await sceneText(engine, size);
  await engine.loadSceneJSON(text);
  await raf();
  engine.selectAll();
  await raf();
  let moves = 0;
  let lastDrawn = 0;
  const nudge = engine.nudge.bind(engine);
  engine.nudge = (dx: number, dy: number) => {
    moves++;
    nudge(dx, dy);
    // The frame's own time may be older than the frame when the page was busy.
    void raf().then(() => (lastDrawn = performance.now()));
  };
  const noop = () => {};
  const ctx: keyboard.KeyContext = {
    engine, tool: 'select', hasSelection: true, scaleActive: false, canUndo: true, canRedo: false,
    pickTool: noop, cycleGrid: noop, toggleSmartSnap: noop, clearSelection: noop, toggleHelp: noop, openClear: noop, showToast: noop,
    lastTKeyTime: { current: 0 }, now: () => performance.now(), homeOpen: false,
  };
  // The editor's own listener where the tree has one; else what its hook did, one call per key.
  const listen = (keyboard as unknown as { listenToKeys?: Listen }).listenToKeys;
  if (listen) listen(window, () => ctx);
  else window.addEventListener('keydown', (e) => keyboard.handleKeyDown(e, ctx));
  const left = engine.canvas.getActiveObject()!.left;
  const hpos = engine.hpos;
  page.__figures = () => ({ moves, steps: engine.hpos - hpos, moved: engine.canvas.getActiveObject()!.left - left, lastDrawn });
  return { size };
}

run().then(
  (r) => (page.__bench = r),
  (e: unknown) => (page.__bench = { error: String((e as Error)?.stack ?? e) }),
);
