// Autosave bench, run in Chromium by scripts/bench-autosave.mjs: one save of a
// 5,000-element scene (build the record, render the thumbnail, write the list).
import { CanvasEngine } from '../../editor/engine/index';
import { SceneController } from '../../editor/scenes/sceneController';
import { contentBounds, makeThumbnail, SlicedThumbnail } from '../../editor/scenes/thumbnail';
import { renderRegionCanvas } from '../../editor/export/render';
import { saveScenes, storageKeys } from '../../editor/scenes/store';
import { thumbnailSize } from '../../editor/scenes/bounds';

const ELEMENTS = 5000;
const RUNS = 5;

function median(xs: number[]) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function sceneData() {
  const objects = [];
  for (let i = 0; i < ELEMENTS; i++) {
    objects.push({
      type: 'Rect', version: '7.3.1', originX: 'left', originY: 'top',
      left: (i % 100) * 30, top: Math.floor(i / 100) * 30, width: 24, height: 20,
      fill: 'transparent', stroke: '#f0f0f4', strokeWidth: 2, rx: 4, ry: 4,
      qpId: `e${String(i).padStart(7, '0')}`, qpKind: 'rect',
    });
  }
  return { version: '7.3.1', objects, background: 'transparent' };
}

async function run() {
  localStorage.clear();
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  await engine.loadSceneJSON(sceneData());
  const scenes = new SceneController<CanvasEngine>({
    engine: () => engine,
    makeThumbnail: (e) => makeThumbnail(e.canvas),
    showToast: (m) => console.warn('toast:', m),
  });
  const id = 'benchscene';
  scenes.commitScenes([{ id, name: 'Bench', created: 1, modified: 1, scene: null }]);
  scenes.currentId = id;

  const build: number[] = [], buildText: number[] = [], thumb: number[] = [], write: number[] = [], whole: number[] = [];
  let bytes = 0;
  let written = true;
  for (let r = 0; r < RUNS; r++) {
    let t = performance.now();
    const scene = engine.toSceneJSON();
    build.push(performance.now() - t);
    t = performance.now();
    engine.toSceneText();
    buildText.push(performance.now() - t);
    t = performance.now();
    makeThumbnail(engine.canvas);
    thumb.push(performance.now() - t);
    t = performance.now();
    const list = [{ ...scenes.sceneRecords[0], scene }];
    written = saveScenes(list) && written;
    whole.push(performance.now() - t);
    // The local-storage write itself: the list's text handed to storage.
    const text = JSON.stringify(list);
    t = performance.now();
    localStorage.setItem(storageKeys.scenes, text);
    write.push(performance.now() - t);
    bytes = text.length * 2;
  }
  const oldWhole = median(whole);
  whole.length = 0;
  for (let r = 0; r < RUNS; r++) {
    const t0 = performance.now();
    scenes.saveCurrentScene();
    whole.push(performance.now() - t0);
  }
  // One thumbnail taken apart: the drawing's region, the render and the PNG encoding.
  let t = performance.now();
  const region = contentBounds(engine.canvas);
  const boundsMs = performance.now() - t;
  t = performance.now();
  const pic = renderRegionCanvas(engine.canvas, region, thumbnailSize(region).factor);
  const renderMs = performance.now() - t;
  t = performance.now();
  pic.toDataURL('image/png');
  const encodeMs = performance.now() - t;
  // The autosave path as the editor runs it: the thumbnail drawn in idle slices, the record saved
  // again once it is ready; every long task of the page meanwhile is recorded.
  const longTasks: number[] = [];
  const observer = new PerformanceObserver((list) => {
    for (const e of list.getEntries()) longTasks.push(e.duration);
  });
  observer.observe({ type: 'longtask', buffered: false });
  const slices: number[] = [];
  let readyAt = 0;
  let resolveReady = () => {};
  const done = new Promise<void>((r) => (resolveReady = r));
  const sliced = new SlicedThumbnail(() => {
    readyAt = performance.now();
    resolveReady();
  }, (run) => requestIdleCallback(() => {
    const s0 = performance.now();
    run();
    slices.push(performance.now() - s0);
  }, { timeout: 100 }));
  const key = {};
  let takeMs = 0;
  const idleScenes = new SceneController<CanvasEngine>({
    engine: () => engine,
    makeThumbnail: (e) => {
      const s0 = performance.now();
      const url = sliced.take(e.canvas, key);
      takeMs = Math.max(takeMs, performance.now() - s0);
      return url;
    },
    showToast: (m) => console.warn('toast:', m),
  });
  idleScenes.commitScenes([{ id, name: 'Bench', created: 1, modified: 1, scene: null }]);
  idleScenes.currentId = id;
  await new Promise((r) => setTimeout(r, 200));
  // Each task the save runs from a timer, and each storage write, timed.
  const timerTasks: number[] = [];
  const setItems: number[] = [];
  const ownSetTimeout = window.setTimeout;
  const ownSetItem = Storage.prototype.setItem;
  window.setTimeout = ((fn: () => void, ms?: number) => ownSetTimeout(() => {
    const s0 = performance.now();
    fn();
    timerTasks.push(performance.now() - s0);
  }, ms)) as typeof setTimeout;
  Storage.prototype.setItem = function (this: Storage, k: string, v: string) {
    const s0 = performance.now();
    ownSetItem.call(this, k, v);
    setItems.push(performance.now() - s0);
  };
  longTasks.length = 0;
  t = performance.now();
  const saveStart = t;
  // As the editor saves: the record built in this task, written in the next; the thumbnail, once
  // ready, saves again the same way.
  idleScenes.saveSoon();
  const firstSave = performance.now() - t;
  await done;
  t = performance.now();
  idleScenes.saveSoon();
  const secondSave = performance.now() - t;
  await new Promise((r) => ownSetTimeout(r, 200));
  window.setTimeout = ownSetTimeout;
  Storage.prototype.setItem = ownSetItem;
  const withThumb = JSON.parse(localStorage.getItem(storageKeys.scenes) ?? '[]');
  observer.disconnect();
  (window as unknown as { __bench: unknown }).__bench = {
    elements: engine.count(), build: median(build), buildText: median(buildText), thumb: median(thumb), write: median(write),
    oldWhole, whole: median(whole), bytes, written, boundsMs, renderMs, encodeMs,
    writeTask: timerTasks.length ? Math.max(...timerTasks) : 0, setItemMax: setItems.length ? Math.max(...setItems) : 0, writes: setItems.length,
    firstSave, secondSave, takeMs, slices: slices.length, sliceMax: Math.max(...slices), sliceSum: slices.reduce((a, b) => a + b, 0),
    readyAfter: readyAt - saveStart, longest: longTasks.length ? Math.max(...longTasks) : 0, longTasks: longTasks.length,
    savedThumb: Array.isArray(withThumb) ? String(withThumb[0]?.thumb ?? '').slice(0, 22) : '',
  };
}

run().catch((e) => {
  (window as unknown as { __bench: unknown }).__bench = { error: String(e) };
});
