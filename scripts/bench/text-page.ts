// Text bench, run in Chromium by scripts/bench-text.mjs: opens scenes holding one long
// text (measuring and line layout), draws them once with lines out of view left out and once
// with every line, and makes the thumbnail both ways.
import { FabricText } from 'fabric';
import { CanvasEngine } from '../../editor/engine/index';
import { libraryTextDraw } from '../../editor/engine/render/textDraw';
import { makeThumbnail } from '../../editor/scenes/thumbnail';

const SIZES = (new URLSearchParams(location.search).get('sizes') ?? '250000,1000000,4000000').split(',').map(Number);

/** Words of 2 to 9 letters; a line feed after about every 80 characters when `lines`. */
function textOf(n: number, lines: boolean): string {
  const parts: string[] = [];
  let len = 0;
  let col = 0;
  for (let i = 0; len < n; i++) {
    const w = 'abcdefghi'.slice(0, 2 + (i * 7) % 8);
    const sep = lines && col > 80 ? '\n' : ' ';
    col = sep === '\n' ? 0 : col + w.length + 1;
    parts.push(w, sep);
    len += w.length + 1;
  }
  return parts.join('').slice(0, n);
}

function sceneOf(text: string) {
  return {
    version: '7.3.1', background: 'transparent',
    objects: [{ type: 'IText', version: '7.3.1', originX: 'center', originY: 'center', left: 400, top: 300, text,
      fontSize: 20, fontFamily: 'sans-serif', fill: '#f0f0f4', qpId: 'textbnch', qpKind: 'text' }],
  };
}

async function run() {
  // Let the page finish loading before the long synchronous steps start.
  await new Promise((r) => setTimeout(r, 0));
  const engine = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
  type Row = { chars: number; lines: boolean; load: number; draw: number; loadAll: number; drawAll: number; thumb: number; thumbAll: number; width: number; height: number };
  const rows: Row[] = [];
  const proto = FabricText.prototype as unknown as { _render: unknown };
  const culled = proto._render;
  /** Runs the step with every line drawn, as the library does, and answers its time. */
  const timed = (step: () => void, everyLine: boolean) => {
    if (everyLine) proto._render = libraryTextDraw.render;
    try {
      const t = performance.now();
      step();
      return performance.now() - t;
    } finally {
      proto._render = culled;
    }
  };
  for (const lines of [true, false]) {
    for (const n of SIZES) {
      const data = sceneOf(textOf(n, lines));
      // Each way from a fresh load, twice, in the order A B B A: the first draw after a load
      // also pays for collecting the scene before, and the first of the page warms up.
      const open = async (everyLine: boolean) => {
        await engine.loadSceneJSON(null);
        const t = performance.now();
        await engine.loadSceneJSON(data);
        const load = performance.now() - t;
        return { load, draw: timed(() => engine.canvas.renderAll(), everyLine) };
      };
      const runs = [await open(true), await open(false), await open(false), await open(true)];
      const mean = (a: number, b: number) => (a + b) / 2;
      const load = mean(runs[1].load, runs[2].load);
      const draw = mean(runs[1].draw, runs[2].draw);
      const loadAll = mean(runs[0].load, runs[3].load);
      const drawAll = mean(runs[0].draw, runs[3].draw);
      const thumbAll = timed(() => makeThumbnail(engine.canvas), true);
      const thumb = timed(() => makeThumbnail(engine.canvas), false);
      const o = engine.canvas.getObjects()[0];
      rows.push({ chars: n, lines, load, draw, loadAll, drawAll, thumb, thumbAll, width: o.width, height: o.height });
      console.log(JSON.stringify(rows[rows.length - 1]));
    }
  }
  (window as unknown as { __bench: unknown }).__bench = { rows };
}

run().catch((e) => { (window as unknown as { __bench: unknown }).__bench = { error: String(e?.stack ?? e) }; });
