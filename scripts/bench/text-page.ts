// Text bench, run in Chromium by scripts/bench-text.mjs: opens scenes holding one long
// text (measuring and line layout) and draws them once.
import { CanvasEngine } from '../../editor/engine/index';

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
  const rows: { chars: number; lines: boolean; load: number; draw: number; width: number; height: number }[] = [];
  for (const lines of [true, false]) {
    for (const n of SIZES) {
      const data = sceneOf(textOf(n, lines));
      await engine.loadSceneJSON(null);
      let t = performance.now();
      await engine.loadSceneJSON(data);
      const load = performance.now() - t;
      t = performance.now();
      engine.canvas.renderAll();
      const draw = performance.now() - t;
      const o = engine.canvas.getObjects()[0];
      rows.push({ chars: n, lines, load, draw, width: o.width, height: o.height });
      console.log(JSON.stringify(rows[rows.length - 1]));
    }
  }
  (window as unknown as { __bench: unknown }).__bench = { rows };
}

run().catch((e) => { (window as unknown as { __bench: unknown }).__bench = { error: String(e?.stack ?? e) }; });
