// Test helper: one element of every stored form, drawn through the engine's own tools and commands.
import { ActiveSelection, type IText } from 'fabric';
import type { CanvasEngine, Style, ToolId } from '../index';
import { pngDataURL } from './mountEngine';
import { click, drag, fire, key } from './pointer';

function boxes(e: CanvasEngine, tool: ToolId, style: Partial<Style>, at: [number, number]) {
  e.setTool(tool);
  e.setStyle(style);
  drag(e, at, [at[0] + 60, at[1] + 40]);
}

/** Draws one element of every stored form through the engine's own tools and commands. */
export async function drawEverything(e: CanvasEngine) {
  boxes(e, 'rect', { sloppiness: 0, fill: 'none', fillHatch: 'none' }, [20, 20]);
  boxes(e, 'circle', {}, [100, 20]);
  boxes(e, 'triangle', {}, [180, 20]);
  boxes(e, 'diamond', {}, [260, 20]);
  boxes(e, 'frame', {}, [340, 20]);
  boxes(e, 'ngon', { polygonSides: 5 }, [460, 40]);
  boxes(e, 'rect', { sloppiness: 1 }, [20, 120]);
  boxes(e, 'circle', { sloppiness: 2 }, [100, 120]);
  boxes(e, 'triangle', { sloppiness: 1 }, [180, 120]);
  boxes(e, 'rect', { sloppiness: 0, fill: '#ef4444', fillHatch: 'diagonal', lineStyle: 'dashed' }, [260, 120]);
  e.setStyle({ fill: 'none', fillHatch: 'none', lineStyle: 'solid' });

  e.setTool('polygon');
  click(e, 20, 220);
  click(e, 80, 220);
  click(e, 50, 270);
  click(e, 21, 221);
  e.setTool('line');
  click(e, 120, 220);
  click(e, 180, 260);
  key('Escape');
  e.setTool('spline');
  click(e, 200, 220);
  click(e, 240, 270);
  click(e, 280, 220);
  key('Escape');
  e.setTool('pencil');
  drag(e, [300, 220], [360, 260], {}, 8);
  e.setTool('pencil');
  click(e, 380, 240);
  e.setTool('arrow');
  click(e, 50, 40);
  fire(e, 'mousemove', 130, 40);
  click(e, 130, 40);
  e.setTool('text');
  click(e, 500, 300);
  const text = e.canvas.getObjects().at(-1) as IText;
  text.insertChars('two\nlines', undefined, 0);
  text.exitEditing();
  e.setTool('select');
  await e.addImage(pngDataURL(20, 10), 600, 300);
  const [a, b] = e.canvas.getObjects().filter((o) => o.qpKind === 'line' || o.qpKind === 'spline');
  e.canvas.setActiveObject(new ActiveSelection([a, b], { canvas: e.canvas }));
  e.group();
}
