import { afterEach, describe, expect, test } from 'vitest';
import { Group, Rect } from 'fabric';
import { boundingBox, elementMatrix, placementDefaults, type Placement } from '../geom/element';
import { layerIsOnScreen } from '../library/offscreen';
import { mountEngine, type Mounted } from '../testing/mountEngine';

let m: Mounted;
afterEach(() => m?.unmount());

describe('setBackground', () => {
  test.each([
    ['white', '#f0f0f4', '#000000', true],
    ['white', '#dcdcdc', '#dcdcdc', false],
    ['parchment', '#fff', '#000000', true],
    ['quarn', '#000000', '#f0f0f4', true],
    ['grey', '#000000', '#f0f0f4', true],
    ['legal', '#000000', '#000000', false],
    ['blueprint', '#ef4444', '#ef4444', false],
  ] as const)('%s with stroke %s: stroke %s, switched %s', (key, stroke, after, switched) => {
    m = mountEngine();
    const e = m.engine;
    e.style.stroke = stroke;
    const used: string[] = [];
    e.onColorUsed = (c) => used.push(c);
    const n = m.notifications();
    expect(e.setBackground(key)).toEqual({ strokeSwitched: switched });
    expect([e.style.stroke, e.background, used, m.notifications(), e.history.length]).toEqual([after, key, [], n + 1, 1]);
  });
});

/** The colour of one pixel of the background canvas at screen point (x, y). */
function pixel(m: Mounted, x: number, y: number) {
  const r = window.devicePixelRatio || 1;
  return [...m.bg.getContext('2d')!.getImageData(Math.floor(x * r), Math.floor(y * r), 1, 1).data];
}

describe('background and grid painting', () => {
  test('the background canvas is sized to the host at the device pixel ratio', () => {
    m = mountEngine(640, 480);
    const r = window.devicePixelRatio || 1;
    expect([m.bg.width, m.bg.height, m.bg.style.width, m.bg.style.height]).toEqual([640 * r, 480 * r, '640px', '480px']);
    expect([m.engine.canvas.width, m.engine.canvas.height]).toEqual([640, 480]);
  });

  test('dots sit on multiples of the grid size and move with the pan', () => {
    m = mountEngine(200, 200);
    const e = m.engine;
    e.canvas.setViewportTransform([1, 0, 0, 1, -7, 13]);
    e.setGrid('dot', 10);
    expect(pixel(m, 3, 3)).not.toEqual([10, 10, 12, 255]);
    expect(pixel(m, 8, 8)).toEqual([10, 10, 12, 255]);
  });

  test.each([
    ['zoom 0.3: step 3, no grid', 0.3, false],
    ['zoom 0.4: step 4, grid', 0.4, true],
  ])('%s', (_n, z, drawn) => {
    m = mountEngine(200, 200);
    const e = m.engine;
    e.canvas.setViewportTransform([z, 0, 0, z, 0, 0]);
    e.setGrid('dot', 10);
    const plain = JSON.stringify(pixel(m, 0, 0)) === JSON.stringify([10, 10, 12, 255]);
    expect(plain).toBe(!drawn);
  });

  // The first dot on screen, worked out by hand: the screen image of the first multiple of 10 at or right of 0.
  test.each([
    [0.4, 0.5, 0.3, 4, { x: 0.5, y: 0.3 }],
    [1, -7, 13, 10, { x: 3, y: 3 }],
    [2.37, 3.3, -1.9, 23.7, { x: 3.3, y: 21.8 }],
  ])('dots at zoom %d, pan (%d, %d) paint what one fill per dot paints', (z, px, py, step, first) => {
    m = mountEngine(120, 90);
    const e = m.engine;
    e.canvas.setViewportTransform([z, 0, 0, z, px, py]);
    e.setGrid('dot', 10);
    const ref = document.createElement('canvas');
    ref.width = m.bg.width;
    ref.height = m.bg.height;
    const ctx = ref.getContext('2d')!;
    const r = window.devicePixelRatio || 1;
    ctx.setTransform(r, 0, 0, r, 0, 0);
    ctx.fillStyle = '#0a0a0c';
    ctx.fillRect(0, 0, 120, 90);
    ctx.fillStyle = 'rgba(255,255,255,0.10)';
    for (let x = first.x; x < 120; x += step) {
      for (let y = first.y; y < 90; y += step) {
        ctx.beginPath();
        ctx.arc(x, y, 1.4, 0, Math.PI * 2);
        ctx.fill();
      }
    }
    const a = m.bg.getContext('2d')!.getImageData(0, 0, ref.width, ref.height).data;
    const b = ctx.getImageData(0, 0, ref.width, ref.height).data;
    let diff = 0;
    for (let i = 0; i < a.length; i++) diff = Math.max(diff, Math.abs(a[i] - b[i]));
    // a missing or misplaced dot differs by about 24; one path and many fills differ only in their edge smoothing
    expect(diff).toBeLessThanOrEqual(8);
  });

  test('lines on a light background; the grid off leaves the plain colour; no notification', () => {
    m = mountEngine(100, 100);
    const e = m.engine;
    e.setBackground('white');
    const n = m.notifications();
    e.setGrid('line', 20);
    expect(pixel(m, 20, 7)[0]).toBeLessThan(255);
    expect(pixel(m, 10, 7)).toEqual([255, 255, 255, 255]);
    e.setGrid('off', 20);
    expect(pixel(m, 20, 7)).toEqual([255, 255, 255, 255]);
    expect(m.notifications()).toBe(n);
  });
});

describe('zoom', () => {
  const wheel = (m: Mounted, deltaY: number, x: number, y: number) => {
    const upper = m.engine.canvas.upperCanvasEl;
    const r = upper.getBoundingClientRect();
    const ev = new WheelEvent('wheel', { deltaY, clientX: r.left + x, clientY: r.top + y, cancelable: true });
    m.engine.onWheel(ev);
    return ev;
  };

  test('the wheel zooms about the pointer and stops the page\'s own scrolling', () => {
    m = mountEngine();
    const e = m.engine;
    const ev = wheel(m, 100, 300, 200);
    expect(ev.defaultPrevented).toBe(true);
    const [z, , , , px, py] = e.canvas.viewportTransform;
    expect(z).toBeCloseTo(0.999 ** 100, 10);
    expect(300 - px).toBeCloseTo(300 * z, 8);
    expect(200 - py).toBeCloseTo(200 * z, 8);
  });

  test('the wheel keeps the zoom at its upper limit', () => {
    m = mountEngine();
    m.engine.setZoom(20);
    wheel(m, -100, 10, 10);
    expect(m.engine.getZoom()).toBe(20);
  });

  test.each([[100, 20], [0, 0.05], [2, 2]])('setZoom(%d) gives %d about the middle of the area', (z, expected) => {
    m = mountEngine(1000, 800);
    const n = m.notifications();
    m.engine.setZoom(z);
    const [zz, , , , px, py] = m.engine.canvas.viewportTransform;
    expect(zz).toBe(expected);
    expect([px, py].map((v) => +v.toFixed(6))).toEqual([500 - 500 * expected, 400 - 400 * expected].map((v) => +v.toFixed(6)));
    expect(m.notifications()).toBe(n + 1);
  });

  test('resetZoom returns to the identity view', () => {
    m = mountEngine();
    m.engine.setZoom(3);
    m.engine.resetZoom();
    expect(m.engine.canvas.viewportTransform).toEqual([1, 0, 0, 1, 0, 0]);
  });

  test('fitAll: empty canvas gives the identity; one 100 x 100 element is centred at 800/180, from any view', () => {
    m = mountEngine(1000, 800);
    const e = m.engine;
    e.setZoom(3);
    e.fitAll();
    expect(e.canvas.viewportTransform).toEqual([1, 0, 0, 1, 0, 0]);
    e.canvas.add(new Rect({ left: 50, top: 60, width: 100, height: 100, strokeWidth: 0, originX: 'left', originY: 'top' }));
    e.canvas.setViewportTransform([0.3, 0, 0, 0.3, -250, 40]);
    e.fitAll();
    const [z, , , , px, py] = e.canvas.viewportTransform;
    expect(z).toBeCloseTo(800 / 180, 10);
    expect(100 * z + px).toBeCloseTo(500, 6);
    expect(110 * z + py).toBeCloseTo(400, 6);
  });

  test('a pinch that doubles the finger distance doubles the zoom about their midpoint; its end keeps view-only rules', () => {
    m = mountEngine(1000, 800);
    const e = m.engine;
    const touch = (id: number, x: number, y: number) => new Touch({ identifier: id, target: m.host, clientX: x, clientY: y, pageX: x, pageY: y });
    const fire = (type: string, touches: Touch[]) =>
      m.host.dispatchEvent(new TouchEvent(type, { touches, changedTouches: touches, cancelable: true, bubbles: true }));
    let geom = 0;
    e.onGeom = () => geom++;
    e.setViewOnly(true);
    fire('touchstart', [touch(1, 400, 400), touch(2, 500, 400)]);
    expect(e.gesture).toEqual({ kind: 'pinch', dist: 100, cx: 450, cy: 400 });
    fire('touchmove', [touch(1, 350, 400), touch(2, 550, 400)]);
    const [z, , , , px, py] = e.canvas.viewportTransform;
    expect(z).toBeCloseTo(2, 10);
    // the scene point under the unmoved midpoint stays there
    expect([(450 - px) / z, (400 - py) / z]).toEqual([450, 400]);
    fire('touchmove', [touch(1, 360, 410), touch(2, 560, 410)]);
    expect(e.canvas.viewportTransform[0]).toBeCloseTo(2, 10);
    expect([(460 - e.canvas.viewportTransform[4]) / 2, (410 - e.canvas.viewportTransform[5]) / 2]).toEqual([450, 400]);
    expect(geom).toBe(2);
    const n = m.notifications();
    fire('touchend', [touch(1, 350, 400)]);
    expect([e.gesture.kind, e.canvas.selection, m.notifications()]).toEqual(['idle', false, n + 1]);
  });
});

describe('element geometry matches the canvas layer', () => {
  const cases: [string, Partial<Placement>][] = [
    ['top-left origin with stroke', { left: 10, top: 20, originX: 'left', originY: 'top', width: 100, height: 50, strokeWidth: 2 }],
    ['scaled, uniform stroke', { width: 100, height: 50, strokeWidth: 4, scaleX: 2, strokeUniform: true }],
    ['turned 30 about a corner', { left: 5, top: 5, originX: 'left', originY: 'top', width: 80, height: 40, angle: 30 }],
    ['right-bottom origin, flipped, turned', { originX: 'right', originY: 'bottom', width: 60, height: 30, flipX: true, angle: 120, strokeWidth: 3 }],
    ['sheared', { width: 60, height: 30, skewX: 20, skewY: 10, strokeWidth: 0 }],
  ];
  test.each(cases)('%s', (_n, p) => {
    const g = { ...placementDefaults, ...p };
    const r = new Rect(g);
    r.setCoords();
    const b = r.getBoundingRect();
    const mine = boundingBox(g);
    for (const k of ['left', 'top', 'width', 'height'] as const) expect(mine[k], k).toBeCloseTo(b[k], 6);
    const fm = r.calcTransformMatrix();
    elementMatrix(g).forEach((v, i) => expect(v, `matrix ${i}`).toBeCloseTo(fm[i], 9));
  });

  test('a group member carried through its group', () => {
    const member = { ...placementDefaults, left: -20, top: 10, width: 30, height: 20, angle: 15 };
    const r = new Rect(member);
    const g = new Group([r]);
    g.set({ left: g.left + 5, top: g.top + 5, angle: 40 });
    g.setCoords();
    r.setCoords();
    const gp = { ...placementDefaults, left: g.left, top: g.top, originX: g.originX, originY: g.originY, width: g.width, height: g.height, strokeWidth: g.strokeWidth, angle: 40 } as Placement;
    const mp = { ...placementDefaults, left: r.left, top: r.top, width: 30, height: 20, angle: 15 };
    const b = r.getBoundingRect();
    const mine = boundingBox(mp, elementMatrix(gp));
    for (const k of ['left', 'top', 'width', 'height'] as const) expect(mine[k], k).toBeCloseTo(b[k], 6);
  });
});

describe('the on-screen test', () => {
  // Columns: the layer's own exact answer, then ours, which may also draw an element whose box
  // only comes near the view (what it paints past its box must not be lost at the edge).
  test.each([
    ['inside', { left: 100, top: 100, width: 50, height: 50 }, true, true],
    ['far right', { left: 5000, top: 100, width: 50, height: 50 }, false, false],
    ['above', { left: 100, top: -300, width: 50, height: 50 }, false, false],
    ['across the left edge', { left: -30, top: 100, width: 50, height: 50 }, true, true],
    ['larger than the view', { left: -1000, top: -1000, width: 5000, height: 5000 }, true, true],
    ['turned, its box overlapping the view but not the shape', { left: -40, top: -40, width: 200, height: 4, angle: -45, originX: 'center', originY: 'center' }, false, true],
    ['turned into the view', { left: 20, top: 20, width: 100, height: 4, angle: 45, originX: 'center', originY: 'center' }, true, true],
    ['just past the right edge, its miter reaching in', { left: 402, top: 100, width: 50, height: 50, strokeWidth: 2 }, false, true],
  ] as const)('%s: %s', (_n, p, layer, ours) => {
    m = mountEngine(400, 300);
    const r = new Rect({ originX: 'left', originY: 'top', ...p });
    m.engine.canvas.add(r);
    m.engine.canvas.setViewportTransform([1, 0, 0, 1, 0, 0]);
    r.setCoords();
    expect(layerIsOnScreen.call(r)).toBe(layer);
    expect(r.isOnScreen()).toBe(ours);
  });
});
