import { afterEach, describe, expect, test } from 'vitest';
import { ActiveSelection, Path, type IText } from 'fabric';
import type { CanvasEngine, ToolId } from '../index';
import { mountEngine, type Mounted } from '../testing/mountEngine';
import { buildSVG } from '../../export/imageExport';
import { renderRegionCanvas } from '../../export/render';
import { click, drag, fire } from '../testing/pointer';

let m: Mounted;
afterEach(() => m?.unmount());

function fresh(): CanvasEngine {
  m = mountEngine();
  return m.engine;
}

/** A straight line of the line tool, placed by two clicks and finished. */
function placeLine(e: CanvasEngine, from: { x: number; y: number }, to: { x: number; y: number }) {
  e.setTool('line');
  e.lineClick(from);
  e.lineClick(to);
  e.finishLine();
}

const box = (e: CanvasEngine, i = 0) => {
  const el = e.canvas.getObjects()[i];
  el.setCoords();
  return el.getBoundingRect();
};

describe('path boxes', () => {
  test('a quadratic arch is measured by its peak', () => {
    const p = new Path('M 0 0 Q 50 100 100 0', { strokeWidth: 0 });
    expect([p.width, p.height]).toEqual([100, 50]);
  });

  test('a clean triangle at radius 48 has the box of its rounded outline', () => {
    const e = fresh();
    e.style = { ...e.style, cornerRadius: 48, strokeWidth: 2, sloppiness: 0 };
    e.setTool('triangle');
    drag(e, [100, 100], [300, 260]);
    const el = e.canvas.getObjects()[0] as Path;
    // Apex corner: entry and exit 48 units down the edges from (100, 0), whose length
    // is hypot(100, 160); the curve peaks half way from that chord to the vertex.
    const cut = 48 / Math.hypot(100, 160);
    const chordY = 160 * cut;
    expect(el.height).toBeCloseTo(160 - chordY / 2, 1);
    const b = box(e);
    expect(b.top).toBeCloseTo(100, 6);
    expect(b.height).toBeCloseTo(160 - chordY / 2 + 2, 1);
  });

  // Records written while quadratic segments were measured with their control point
  // doubled (75 high for this arch) keep their drawn outline where it was.
  test.each([
    { name: 'record with the earlier box', height: 75, outlineTop: 100 - 37.5 },
    { name: 'record with the true box', height: 50, outlineTop: 100 - 25 },
  ])('$name loads with its outline in place', async ({ height, outlineTop }) => {
    const e = fresh();
    await e.loadSceneJSON({
      version: '7.4.0',
      objects: [{
        type: 'Path', version: '7.4.0', left: 200, top: 100, width: 100, height, strokeWidth: 0,
        fill: '', stroke: '#000', path: [['M', 0, 0], ['Q', 50, 100, 100, 0]],
      }],
    } as never);
    const b = box(e);
    expect(b.top).toBeCloseTo(outlineTop, 6);
    expect(b.height).toBeCloseTo(50, 6);
    expect(b.left).toBeCloseTo(150, 6);
  });
});

describe('dash key of records', () => {
  const restyle = (e: CanvasEngine, style: Parameters<CanvasEngine['setStyle']>[0]) => {
    e.setTool('select');
    e.canvas.setActiveObject(e.canvas.getObjects().at(-1)!);
    e.setStyle(style);
    e.canvas.discardActiveObject();
  };
  const solid = (e: CanvasEngine) => (e.style = { ...e.style, lineStyle: 'solid', strokeWidth: 2 });
  const dashed = (e: CanvasEngine) => (e.style = { ...e.style, lineStyle: 'dashed', strokeWidth: 2 });
  const box = (e: CanvasEngine, tool: ToolId) => {
    e.setTool(tool);
    drag(e, [10, 10], [60, 60]);
  };
  const pencil = (e: CanvasEngine) => {
    e.setTool('pencil');
    drag(e, [200, 10], [260, 50]);
  };

  // The key is left out where a solid line style was applied, when drawn or later; every other
  // record without a pattern writes null, as the canvas library does.
  test.each([
    ['a rectangle drawn solid', (e: CanvasEngine) => { solid(e); box(e, 'rect'); }, undefined],
    ['a line drawn solid', (e: CanvasEngine) => { solid(e); placeLine(e, { x: 100, y: 10 }, { x: 160, y: 40 }); }, undefined],
    ['a Rough ellipse drawn solid', (e: CanvasEngine) => { solid(e); e.style = { ...e.style, sloppiness: 2 }; box(e, 'circle'); }, undefined],
    ['a Plotchy rectangle drawn solid, made clean', (e: CanvasEngine) => { solid(e); e.style = { ...e.style, sloppiness: 1 }; box(e, 'rect'); restyle(e, { sloppiness: 0 }); }, undefined],
    ['a dashed rectangle given a solid style', (e: CanvasEngine) => { dashed(e); box(e, 'rect'); restyle(e, { lineStyle: 'solid' }); }, undefined],
    ['a pencil stroke given a solid style', (e: CanvasEngine) => { solid(e); pencil(e); restyle(e, { lineStyle: 'solid' }); }, undefined],
    ['a pencil stroke', (e: CanvasEngine) => { solid(e); pencil(e); }, null],
    ['a pencil stroke given a new colour', (e: CanvasEngine) => { solid(e); pencil(e); restyle(e, { stroke: '#ff0000' }); }, null],
    ['an arrow drawn solid', (e: CanvasEngine) => { solid(e); e.setTool('arrow'); click(e, 50, 40); fire(e, 'mousemove', 130, 40); click(e, 130, 40); }, null],
    ['a text', (e: CanvasEngine) => {
      e.setTool('text');
      click(e, 300, 300);
      const text = e.canvas.getObjects().at(-1) as IText;
      text.insertChars('hi', undefined, 0);
      text.exitEditing();
    }, null],
    ['a group', (e: CanvasEngine) => {
      solid(e);
      box(e, 'rect');
      pencil(e);
      e.setTool('select');
      e.canvas.setActiveObject(new ActiveSelection(e.canvas.getObjects(), { canvas: e.canvas }));
      e.group();
    }, null],
    ['a rectangle drawn dashed', (e: CanvasEngine) => { dashed(e); box(e, 'rect'); }, [6, 4]],
    ['a Rough triangle drawn dashed, made Plotchy', (e: CanvasEngine) => { dashed(e); e.style = { ...e.style, sloppiness: 2 }; box(e, 'triangle'); restyle(e, { sloppiness: 1 }); }, [6, 4]],
    ['a pencil stroke given a dashed style', (e: CanvasEngine) => { solid(e); pencil(e); restyle(e, { lineStyle: 'dashed' }); }, [6, 4]],
    ['a frame', (e: CanvasEngine) => { solid(e); box(e, 'frame'); }, [6, 4]],
  ] as const)('%s', async (_, draw, dash) => {
    const e = fresh();
    draw(e);
    const last = () => (JSON.parse(e.serialize()).objects as Record<string, unknown>[]).at(-1)!;
    const r = last();
    if (dash === undefined) expect(r).not.toHaveProperty('strokeDashArray');
    else expect(r).toHaveProperty('strokeDashArray', dash);
    // The members of a group keep their own: the solid rectangle none, the stroke null.
    if (r.type === 'Group' && r.qpKind === 'group') {
      expect((r.objects as Record<string, unknown>[]).map((o) => ('strokeDashArray' in o ? o.strokeDashArray : 'none'))).toEqual(['none', null]);
    }
    // The record reads back as it was written, through the history and from the scene.
    const text = e.serialize();
    await e.undo();
    await e.redo();
    expect(e.serialize()).toBe(text);
    await e.loadSceneJSON(text);
    expect(e.serialize()).toBe(text);
    e.setTool('rect');
    drag(e, [400, 400], [450, 450]);
    await e.undo();
    expect(e.serialize()).toBe(text);
  });
});

describe('hand-drawn outlines and their level', () => {
  // The outline wanders out of its vertices' box on every side as the generator draws it; the
  // vertices themselves lie on the dragged box, whatever the level and the seed.
  test.each([
    { tool: 'rect', level: 1 }, { tool: 'rect', level: 2 },
    { tool: 'triangle', level: 1 }, { tool: 'triangle', level: 2 },
    { tool: 'circle', level: 1 }, { tool: 'circle', level: 2 },
  ] as const)('a $tool at level $level has its vertices\' box on the dragged box', ({ tool, level }) => {
    const e = fresh();
    e.style = { ...e.style, sloppiness: level, strokeWidth: 2 };
    e.setTool(tool);
    for (let i = 0; i < 4; i++) {
      // Each drag draws fresh seeds, so every round is another outline.
      drag(e, [100, 100], [250, 200]);
      const el = e.canvas.getObjects()[0] as Path;
      const info = el.qpSloppy!;
      const size = info.kind === 'ellipse' ? { x: info.w, y: info.h }
        : { x: Math.max(...info.pts.map((p) => p.x)), y: Math.max(...info.pts.map((p) => p.y)) };
      expect(size).toEqual({ x: 150, y: 100 });
      const m = el.calcTransformMatrix();
      const toScene = (x: number, y: number) => {
        const lx = x - el.pathOffset.x;
        const ly = y - el.pathOffset.y;
        return [m[0] * lx + m[2] * ly + m[4], m[1] * lx + m[3] * ly + m[5]];
      };
      const [[x0, y0], [x1, y1]] = [toScene(0, 0), toScene(size.x, size.y)];
      for (const [got, want] of [[x0, 100], [y0, 100], [x1, 250], [y1, 200]]) expect(got).toBeCloseTo(want, 9);
      e.canvas.remove(...e.canvas.getObjects());
    }
  });

  const centre = (e: CanvasEngine) => {
    const b = box(e);
    return [b.left + b.width / 2, b.top + b.height / 2];
  };

  test.each([
    { tool: 'rect', from: 2, to: 1, pose: {} },
    { tool: 'rect', from: 1, to: 0, pose: {} },
    { tool: 'rect', from: 0, to: 2, pose: {} },
    { tool: 'triangle', from: 0, to: 2, pose: { angle: 40 } },
    { tool: 'diamond', from: 2, to: 0, pose: { flipY: true, angle: 15 } },
    { tool: 'circle', from: 1, to: 2, pose: { flipX: true } },
  ] as const)('$tool from level $from to $to keeps its box centre ($pose)', ({ tool, from, to, pose }) => {
    const e = fresh();
    e.style = { ...e.style, sloppiness: from, strokeWidth: 3 };
    e.setTool(tool);
    drag(e, [100, 100], [250, 200]);
    e.setTool('select');
    const el = e.canvas.getObjects()[0];
    el.set(pose);
    el.setCoords();
    e.canvas.setActiveObject(el);
    const [cx, cy] = centre(e);
    e.setStyle({ sloppiness: to });
    const [nx, ny] = centre(e);
    expect(Math.hypot(nx - cx, ny - cy)).toBeLessThan(1);
  });
});

describe('fill of hand-drawn shapes', () => {
  const pixel = (e: CanvasEngine, x: number, y: number) => {
    e.canvas.renderAll();
    const r = e.canvas.getRetinaScaling();
    return [...e.canvas.getContext().getImageData(Math.round(x * r), Math.round(y * r), 1, 1).data];
  };

  // The middle lies far from every edge, where only a fill of the whole inside paints.
  test.each([
    { tool: 'rect', level: 1, middle: [175, 150] },
    { tool: 'rect', level: 2, middle: [175, 150] },
    { tool: 'triangle', level: 2, middle: [175, 170] },
    { tool: 'diamond', level: 1, middle: [175, 150] },
  ] as const)('a filled $tool at level $level is painted in its middle, on screen and in the picture export', ({ tool, level, middle }) => {
    const e = fresh();
    e.setStyle({ sloppiness: level, fill: '#ff0000', fillHatch: 'solid', stroke: '#0000ff', strokeWidth: 2 });
    e.setTool(tool);
    drag(e, [100, 100], [250, 200]);
    e.canvas.discardActiveObject();
    expect(pixel(e, middle[0], middle[1])).toEqual([255, 0, 0, 255]);
    const picture = renderRegionCanvas(e.canvas, { left: 0, top: 0, width: 300, height: 300 }, 1);
    expect([...picture.getContext('2d')!.getImageData(middle[0], middle[1], 1, 1).data]).toEqual([255, 0, 0, 255]);
  });

  test('a hand-drawn outline without fill leaves its middle empty', () => {
    const e = fresh();
    e.setStyle({ sloppiness: 2, fill: 'none', fillHatch: 'solid' });
    e.setTool('rect');
    drag(e, [100, 100], [250, 200]);
    e.canvas.discardActiveObject();
    expect(pixel(e, 175, 150)[3]).toBe(0);
  });

  test('the SVG export fills the closed polygon under the strokes, which are not filled', () => {
    const e = fresh();
    e.setStyle({ sloppiness: 1, fill: '#ff0000', fillHatch: 'solid' });
    e.setTool('rect');
    drag(e, [100, 100], [250, 200]);
    const doc = new DOMParser().parseFromString(buildSVG(e.canvas, null), 'image/svg+xml');
    const paths = [...doc.querySelectorAll('path')];
    expect(paths).toHaveLength(2);
    const [under, strokes] = paths;
    expect(under.getAttribute('d')).toBe('M 0 0 L 150 0 L 150 100 L 0 100 Z');
    expect(under.getAttribute('style')).toBe('stroke: none;');
    expect(strokes.getAttribute('style')).toBe('fill: none;');
    const group = under.parentElement!;
    expect(group.getAttribute('style')).toMatch(/fill: rgb\(255,0,0\)/);
    // The path's own offset moves both parts alike.
    expect(group.getAttribute('transform')?.trim()).toMatch(/^translate\(-/);
  });
});

describe('picking thin elements', () => {
  // A filled rectangle under a level line one unit wide; the line's box is only
  // its stroke high, so a press beside it lies outside that box.
  function lineOverRect(zoom: number) {
    const e = fresh();
    e.setStyle({ fill: '#ff0000', fillHatch: 'solid', strokeWidth: 1, sloppiness: 0 });
    e.setTool('rect');
    drag(e, [20, 20], [380, 380]);
    placeLine(e, { x: 50, y: 150 }, { x: 350, y: 150 });
    e.setTool('select');
    e.canvas.discardActiveObject();
    e.canvas.setZoom(zoom);
    return e;
  }

  test.each([
    { zoom: 1, beside: 3, picks: 'line' },
    { zoom: 1, beside: -3, picks: 'line' },
    { zoom: 1, beside: 6, picks: 'rect' },
    { zoom: 2.5, beside: 3, picks: 'line' },
    { zoom: 2.5, beside: 6, picks: 'rect' },
    { zoom: 0.5, beside: 3, picks: 'line' },
  ])('at zoom $zoom a press $beside screen px beside the line picks the $picks', ({ zoom, beside, picks }) => {
    const e = lineOverRect(zoom);
    click(e, 200 * zoom, 150 * zoom + beside);
    expect(e.canvas.getActiveObject()?.qpKind).toBe(picks);
  });

  test.each([
    { zoom: 1, past: 3, beside: 3, picks: 'line' },
    { zoom: 2.5, past: 3, beside: -3, picks: 'line' },
    { zoom: 1, past: 7, beside: 0, picks: 'rect' },
  ])('at zoom $zoom a press $past screen px past the line\'s end and $beside beside it picks the $picks', ({ zoom, past, beside, picks }) => {
    const e = lineOverRect(zoom);
    click(e, 350 * zoom + past, 150 * zoom + beside);
    expect(e.canvas.getActiveObject()?.qpKind).toBe(picks);
  });
});
