// Whatever the editor makes opens again: elements made at and past the sizes a scene may hold,
// written as the scene is saved and loaded again as a stored scene is.
import { describe, expect, test } from 'vitest';
import type { CanvasEngine } from '../index';
import { mountsForEachTest, pngDataURL } from '../testing/mountEngine';
import { click, drag } from '../testing/pointer';
import { MIN_ZOOM } from '../geom/zoom';
import { SCENE_LIMIT } from '../model/recordBounds';

const mount = mountsForEachTest();

const svg = (w: string, h: string) =>
  `data:image/svg+xml;base64,${btoa(`<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}"><rect width="100%" height="100%" fill="#00ff00"/></svg>`)}`;

/** Inserts a picture as the picture button, a drop or a paste does; false when it is not inserted. */
async function insert(e: CanvasEngine, url: string): Promise<boolean> {
  try {
    await e.addImage(url);
    return true;
  } catch {
    return false;
  }
}

/** Draws with a tool across the whole view at the least zoom: the largest a gesture makes. */
function acrossView(tool: 'rect' | 'circle' | 'line' | 'frame') {
  return async (e: CanvasEngine) => {
    e.setZoom(MIN_ZOOM);
    e.setTool(tool);
    if (tool === 'line') {
      click(e, 1, 1);
      click(e, 999, 799);
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    } else {
      drag(e, [1, 1], [999, 799], {}, 4);
    }
    return true;
  };
}

/** The drawn size of each element, in scene units. */
const drawnSizes = (e: CanvasEngine) =>
  e.canvas.getObjects().map((o) => {
    const r = o.getBoundingRect();
    return [Math.round(r.width), Math.round(r.height)];
  });

describe('an element made at or past the sizes a scene may hold opens again', () => {
  const cases: [string, (e: CanvasEngine) => Promise<boolean>, { inserted: boolean; width?: number }][] = [
    ['a picture of 10,000,000 pixels a side', (e) => insert(e, svg('10000000', '10')), { inserted: true }],
    ['a picture of 10,000,001 pixels a side', (e) => insert(e, svg('10000001', '10')), { inserted: false }],
    ['a picture of 1e9 pixels a side', (e) => insert(e, svg('1e9', '1e9')), { inserted: false }],
    ['a picture of 0 × 0', (e) => insert(e, svg('0', '0')), { inserted: false }],
    ['a picture of 0 × 50', (e) => insert(e, svg('0', '50')), { inserted: false }],
    ['a picture typed to the largest size a scene holds', async (e) => {
      await e.addImage(pngDataURL(800, 600));
      e.setImageSize(SCENE_LIMIT, 600);
      return true;
    }, { inserted: true, width: SCENE_LIMIT }],
    ['a picture typed past it', async (e) => {
      await e.addImage(pngDataURL(800, 600));
      e.setImageSize(1e9, 1e9);
      return true;
    }, { inserted: true, width: SCENE_LIMIT }],
    // Its scale, written to four decimals, would round up past the bound.
    ['a picture 7 pixels wide typed past it', async (e) => {
      await e.addImage(pngDataURL(7, 3));
      e.setImageSize(2e7, 3);
      return true;
    }, { inserted: true, width: SCENE_LIMIT }],
    ['a rectangle across the view at the least zoom', acrossView('rect'), { inserted: true }],
    ['an ellipse across the view at the least zoom', acrossView('circle'), { inserted: true }],
    ['a frame across the view at the least zoom', acrossView('frame'), { inserted: true }],
    ['a line across the view at the least zoom', acrossView('line'), { inserted: true }],
  ];

  test.each(cases)('%s', async (_n, make, expected) => {
    const e = mount();
    expect(await make(e)).toBe(expected.inserted);
    expect(e.count()).toBe(expected.inserted ? 1 : 0);
    const made = drawnSizes(e);
    if (expected.width !== undefined) {
      expect(made[0][0]).toBeLessThanOrEqual(expected.width);
      expect(made[0][0]).toBeGreaterThan(expected.width * 0.999);
    }
    const text = e.toSceneText();
    const again = mount();
    await again.loadSceneJSON(JSON.parse(text));
    expect(again.count()).toBe(e.count());
    // A scale is written to four decimals: a picture of many pixels comes back a little larger or smaller.
    const own = (JSON.parse(text) as { objects: { width: number }[] }).objects.map((r) => r.width);
    drawnSizes(again).forEach(([w], i) => expect(Math.abs(w - made[i][0])).toBeLessThanOrEqual(own[i] * 5e-5 + 1));
  });

  test('a picture that is not inserted leaves the history as it was', async () => {
    const e = mount();
    expect(await insert(e, svg('0', '0'))).toBe(false);
    expect(e.history).toHaveLength(1);
  });
});
