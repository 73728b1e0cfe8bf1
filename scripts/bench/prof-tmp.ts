import { CanvasEngine } from '../../editor/engine/index';
import { Rect, Ellipse, IText, Path, Group, Circle } from 'fabric';
const e = new CanvasEngine(document.getElementById('host')!, document.getElementById('bg') as HTMLCanvasElement);
async function run() {
  const n = 5000;
  const objs = [];
  for (let i = 0; i < n; i++) {
    const x = (i % 100) * 60, y = Math.floor(i / 100) * 60;
    switch (i % 5) {
      case 0: objs.push(new Rect({ left: x, top: y, width: 40, height: 30, stroke: '#fff', strokeWidth: 3 })); break;
      case 1: objs.push(new Ellipse({ left: x, top: y, rx: 20, ry: 14 })); break;
      case 2: objs.push(new Path(`M ${x} ${y} C ${x + 10} ${y + 30} ${x + 30} ${y - 10} ${x + 40} ${y + 20}`)); break;
      case 3: objs.push(new IText(`note ${i}`, { left: x, top: y, fontSize: 16 })); break;
      default: objs.push(new Group([new Rect({ width: 20, height: 20 }), new Circle({ left: 20, radius: 8 })], { left: x, top: y }));
    }
  }
  if (location.search.includes('nocache')) objs.forEach((o) => { o.objectCaching = false; });
  e.canvas.add(...objs);
  e.canvas.renderAll();
  (window as any).__ready = true;
  await new Promise<void>((r) => { (window as any).__go = r; });
  const vpt = e.canvas.viewportTransform;
  const times: number[] = [];
  for (let i = 0; i < 60; i++) {
    vpt[4] -= 40; vpt[5] -= 20;
    const t = performance.now();
    e.canvas.setViewportTransform(vpt); e.drawGrid(); e.canvas.renderAll();
    times.push(performance.now() - t);
    await new Promise((r) => requestAnimationFrame(r));
  }
  times.sort((a, b) => a - b);
  console.log('median', times[30].toFixed(1));
  (window as any).__bench = true;
}
run().catch((err) => console.log('ERR', err.stack));
