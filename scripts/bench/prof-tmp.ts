import { CanvasEngine } from '../../editor/engine/index';
import { makeElements as make, showElements } from '../../editor/engine/sceneData';
import { Rect, Ellipse, IText, Path, Group, Circle, util } from 'fabric';
const e = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
const log = (...a: unknown[]) => console.log(a.join(' '));
const time = async (name: string, f: () => unknown) => { const t = performance.now(); await f(); log(name, (performance.now() - t).toFixed(1)); };
async function run() {
  const n = 5000;
  const objs = [];
  for (let i = 0; i < n; i++) {
    const x = (i % 100) * 60, y = Math.floor(i / 100) * 60;
    switch (i % 5) {
      case 0: objs.push(new Rect({ left: x, top: y, width: 40, height: 30 })); break;
      case 1: objs.push(new Ellipse({ left: x, top: y, rx: 20, ry: 14 })); break;
      case 2: objs.push(new Path(`M ${x} ${y} C ${x + 10} ${y + 30} ${x + 30} ${y - 10} ${x + 40} ${y + 20}`)); break;
      case 3: objs.push(new IText(`note ${i}`, { left: x, top: y, fontSize: 16 })); break;
      default: objs.push(new Group([new Rect({ width: 20, height: 20 }), new Circle({ left: 20, radius: 8 })], { left: x, top: y }));
    }
  }
  e.canvas.add(...objs);
  let text = '';
  (window as any).__ready = true;
  await new Promise<void>((r) => { (window as any).__go = r; });
  const vpt = e.canvas.viewportTransform;
  await time('pan 40 frames cached', () => { for (let i = 0; i < 40; i++) { vpt[4] -= 50; e.canvas.setViewportTransform(vpt); e.drawGrid(); e.canvas.renderAll(); } });
  e.canvas.getObjects().forEach((o) => { o.objectCaching = false; });
  await time('pan 40 frames uncached', () => { for (let i = 0; i < 40; i++) { vpt[4] -= 50; e.canvas.setViewportTransform(vpt); e.drawGrid(); e.canvas.renderAll(); } });
  e.gridMode = 'off';
  await time('pan 40 frames uncached no grid', () => { for (let i = 0; i < 40; i++) { vpt[4] -= 50; e.canvas.setViewportTransform(vpt); e.drawGrid(); e.canvas.renderAll(); } });
  e.canvas.skipOffscreen = true;
  await time('no render, only vpt+grid', () => { for (let i = 0; i < 40; i++) { vpt[4] -= 50; e.canvas.setViewportTransform(vpt); e.drawGrid(); } });
  (window as any).__bench = true;
}
run().catch((err) => log('ERR', err.stack));
