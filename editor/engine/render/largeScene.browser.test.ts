import { afterEach, describe, expect, test } from 'vitest';
import { Rect } from 'fabric';
import type { SceneData } from '../index';
import { mountEngine, type Mounted } from '../testing/mountEngine';

let m: Mounted;
afterEach(() => m?.unmount());

/** Scene data of `n` small rectangles on a grid, as the rectangle tool stores them. */
function rects(n: number): SceneData {
  const objects = [];
  for (let i = 0; i < n; i++) {
    objects.push({
      type: 'Rect', version: '7.3.1', originX: 'left', originY: 'top', left: (i % 250) * 12, top: Math.floor(i / 250) * 12,
      width: 8, height: 8, fill: 'transparent', stroke: '#f0f0f4', strokeWidth: 1, qpId: `r${String(i).padStart(7, '0')}`, qpKind: 'rect',
    });
  }
  return { version: '7.3.1', objects, background: 'transparent' } as SceneData;
}

describe('large scenes', () => {
  test('a scene of 60,000 elements replaces a shown scene, whole and in order', async () => {
    m = mountEngine(400, 300);
    const e = m.engine;
    e.finalize(new Rect({ left: 1, top: 1, width: 5, height: 5 }), 'rect');
    const data = rects(60000);
    await e.loadSceneJSON(JSON.stringify(data));
    const shown = e.canvas.getObjects();
    expect(shown.length).toBe(60000);
    expect(shown[0].qpId).toBe('r0000000');
    expect(shown[59999].qpId).toBe('r0059999');
    expect(e.canUndo()).toBe(false);
    // Loading it again swaps 60,000 for 60,000.
    await e.loadSceneJSON(data);
    expect(e.count()).toBe(60000);
    expect(e.toSceneJSON().objects.length).toBe(60000);
  }, 300000);

  test('a large load that fails leaves the shown scene, its history and later edits as they were', async () => {
    m = mountEngine(400, 300);
    const e = m.engine;
    e.finalize(new Rect({ left: 1, top: 1, width: 5, height: 5 }), 'rect');
    const before = e.serialize();
    const data = rects(50000);
    (data.objects as unknown[]).push({ type: 'Star' });
    await expect(e.loadSceneJSON(data)).rejects.toThrow('Star');
    expect(e.serialize()).toBe(before);
    expect(e.canUndo()).toBe(true);
    e.finalize(new Rect({ left: 20, top: 20, width: 5, height: 5 }), 'rect');
    expect(e.count()).toBe(2);
    await e.undo();
    expect(e.serialize()).toBe(before);
  }, 300000);

  test('a swap that fails part way puts the shown elements back', async () => {
    m = mountEngine(400, 300);
    const e = m.engine;
    e.finalize(new Rect({ left: 1, top: 1, width: 5, height: 5 }), 'rect');
    const before = e.serialize();
    const canvas = e.canvas;
    const add = canvas.add.bind(canvas);
    let calls = 0;
    canvas.add = (...objects) => {
      if (++calls === 3) throw new Error('refused');
      return add(...objects);
    };
    await expect(e.loadSceneJSON(rects(20000))).rejects.toThrow('refused');
    canvas.add = add;
    expect(e.serialize()).toBe(before);
    expect(e.count()).toBe(1);
  });
});
