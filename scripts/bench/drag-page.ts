// Drag bench page, run in Chromium by scripts/bench-drag.mjs: the mixed workload of
// scripts/bench/workload.ts at one size, every element in view at 1600 x 1000, with the engine
// at `window.__engine` and a timer of the frames that pointer moves bring: each frame is timed
// from the move to the end of the frame it is drawn in. The pointer itself is moved by the
// bench script.
import { CanvasEngine } from '../../editor/engine/index';
import { sceneLayer } from '../../editor/engine/render/sceneLayer';
import { fittedView, sceneText } from './workload';

type Timer = { frames: number[]; release: number; tasks: number[]; lastFrame: Promise<void> };
const page = window as unknown as { __bench?: { ready: true } | { error: string }; __engine?: CanvasEngine; __layer?: unknown; __drag?: Timer };

const size = Number(new URLSearchParams(location.search).get('size') ?? '10000');
const raf = () => new Promise<number>((r) => requestAnimationFrame(r));
const W = 1600;
const H = 1000;

/** Times each pointer move, and the release, to the end of the frame after it: its rendering done, the next task. */
function timeFrames(): Timer {
  const timer: Timer = { frames: [], release: 0, tasks: [], lastFrame: Promise.resolve() };
  const timeFrame = (done: (ms: number) => void) => {
    const t0 = performance.now();
    timer.lastFrame = new Promise((resolve) => {
      requestAnimationFrame(() => {
        const after = new MessageChannel();
        after.port1.onmessage = () => {
          done(performance.now() - t0);
          after.port1.close();
          resolve();
        };
        after.port2.postMessage(0);
      });
    });
  };
  addEventListener('pointermove', () => timeFrame((ms) => timer.frames.push(ms)), { capture: true });
  addEventListener('pointerup', () => timeFrame((ms) => (timer.release = ms)), { capture: true });
  new PerformanceObserver((l) => { for (const x of l.getEntries()) timer.tasks.push(x.duration); }).observe({ type: 'longtask' });
  return timer;
}

async function run() {
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  const { text, bounds } = await sceneText(engine, size);
  engine.canvas.setViewportTransform(fittedView(bounds, W, H));
  await engine.loadSceneJSON(text);
  await raf();
  await new Promise((r) => setTimeout(r, 1000));
  // Smart snap moves the selection by parts of a pixel; `nosnap` leaves the moves the pointer's.
  if (new URLSearchParams(location.search).has('nosnap')) engine.snapEnabled = false;
  page.__engine = engine;
  page.__layer = sceneLayer(engine.canvas);
  page.__drag = timeFrames();
}

run().then(
  () => (page.__bench = { ready: true }),
  (e: unknown) => (page.__bench = { error: String((e as Error)?.stack ?? e) }),
);
