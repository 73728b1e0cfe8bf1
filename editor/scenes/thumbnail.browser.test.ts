import { afterEach, describe, expect, it } from 'vitest';
import { Canvas, Group, Rect } from 'fabric';
import { contentBounds, makeThumbnail, SlicedThumbnail } from './thumbnail';

let canvas: Canvas | null = null;

function makeCanvas(w: number, h: number): Canvas {
  const el = document.createElement('canvas');
  document.body.appendChild(el);
  canvas = new Canvas(el, { width: w, height: h, backgroundColor: 'transparent' });
  return canvas;
}

async function size(url: string): Promise<[number, number]> {
  const img = new Image();
  img.src = url;
  await img.decode();
  return [img.naturalWidth, img.naturalHeight];
}

async function pixels(url: string): Promise<Uint8ClampedArray> {
  const img = new Image();
  img.src = url;
  await img.decode();
  const probe = document.createElement('canvas');
  probe.width = img.naturalWidth; probe.height = img.naturalHeight;
  const ctx = probe.getContext('2d')!;
  ctx.drawImage(img, 0, 0);
  return ctx.getImageData(0, 0, probe.width, probe.height).data;
}

afterEach(async () => {
  await canvas?.dispose();
  canvas = null;
});

describe('contentBounds and makeThumbnail', () => {
  it('an empty drawing is the view, as a transparent picture', async () => {
    const c = makeCanvas(1600, 900);
    expect(contentBounds(c)).toEqual({ left: 0, top: 0, width: 1600, height: 900 });
    const url = makeThumbnail(c);
    expect(await size(url)).toEqual([240, 135]);
    const img = new Image();
    img.src = url;
    await img.decode();
    const probe = document.createElement('canvas');
    probe.width = 240; probe.height = 135;
    const ctx = probe.getContext('2d')!;
    ctx.drawImage(img, 0, 0);
    expect(ctx.getImageData(0, 0, 240, 135).data.some((v) => v !== 0)).toBe(false);
  });

  it('pads one element by 24 and shrinks it to 240 pixels', async () => {
    const c = makeCanvas(800, 600);
    c.add(new Rect({ left: 100, top: 50, width: 200, height: 100, originX: 'left', originY: 'top', strokeWidth: 0, fill: '#ff0000' }));
    expect(contentBounds(c)).toEqual({ left: 76, top: 26, width: 248, height: 148 });
    expect(await size(makeThumbnail(c))).toEqual([240, 143]);
  });

  it('does not depend on the view\'s zoom and pan', async () => {
    const c = makeCanvas(800, 600);
    c.add(new Rect({ left: 10, top: 10, width: 300, height: 120, originX: 'left', originY: 'top', stroke: '#00ff00', strokeWidth: 4, fill: '#ff0000' }));
    const atOne = makeThumbnail(c);
    c.setViewportTransform([3, 0, 0, 3, -420, 250]);
    const zoomed = makeThumbnail(c);
    const [a, b] = [await pixels(atOne), await pixels(zoomed)];
    expect(b.length).toBe(a.length);
    let worst = 0;
    for (let i = 0; i < a.length; i++) worst = Math.max(worst, Math.abs(a[i] - b[i]));
    expect(worst).toBeLessThanOrEqual(8);
    expect(c.viewportTransform).toEqual([3, 0, 0, 3, -420, 250]);
  });

  it('leaves the elements\' own caching and pending redraws as they were', () => {
    const c = makeCanvas(400, 300);
    const inner = new Rect({ left: 10, top: 10, width: 50, height: 50, fill: '#00f' });
    const outer = new Group([inner]);
    c.add(outer);
    c.renderAll();
    inner.set('fill', '#f00');
    expect(inner.dirty).toBe(true);
    makeThumbnail(c);
    expect([Object.hasOwn(inner, 'shouldCache'), Object.hasOwn(outer, 'shouldCache')]).toEqual([false, false]);
    expect(inner.dirty).toBe(true);
  });
});

describe('SlicedThumbnail', () => {
  function sliced() {
    const queue: (() => void)[] = [];
    let ready = 0;
    // Slices of no time at all: every element is drawn in a slice of its own batch.
    const thumb = new SlicedThumbnail(() => ready++, (run) => queue.push(run), 0);
    const runAll = () => {
      let slices = 0;
      while (queue.length) {
        queue.shift()!();
        slices++;
      }
      return slices;
    };
    return { thumb, runAll, ready: () => ready };
  }

  function drawMany(c: Canvas, n: number) {
    for (let i = 0; i < n; i++) {
      c.add(new Rect({ left: (i % 20) * 30, top: Math.floor(i / 20) * 30, width: 20, height: 14, originX: 'left', originY: 'top', fill: i % 3 ? '#ff0000' : '#00aa55', stroke: '#ffffff', strokeWidth: 2, angle: i % 7 }));
    }
    c.add(new Group([new Rect({ left: 0, top: 0, width: 40, height: 40, fill: '#0000ff' })], { left: 700, top: 400 }));
  }

  it('made in many slices, it is the picture made in one piece', async () => {
    const c = makeCanvas(800, 600);
    drawMany(c, 300);
    const { thumb, runAll, ready } = sliced();
    expect(thumb.take(c, 'k1')).toBe('');
    expect(runAll()).toBeGreaterThan(2);
    expect(ready()).toBe(1);
    const url = thumb.take(c, 'k1');
    expect(await pixels(url)).toEqual(await pixels(makeThumbnail(c)));
  });

  it('answers the latest thumbnail while the one for new content is made, then tells once', () => {
    const c = makeCanvas(800, 600);
    drawMany(c, 40);
    const { thumb, runAll, ready } = sliced();
    thumb.take(c, 'k1');
    runAll();
    const first = thumb.take(c, 'k1');
    c.add(new Rect({ left: 900, top: 700, width: 50, height: 50, fill: '#ffff00' }));
    expect(thumb.take(c, 'k2')).toBe(first);
    expect(thumb.take(c, 'k2')).toBe(first);
    runAll();
    expect(ready()).toBe(2);
    expect(thumb.take(c, 'k2')).not.toBe(first);
  });

  it('a thumbnail prepared ahead is there for the save, which then owes nothing', () => {
    const c = makeCanvas(800, 600);
    drawMany(c, 40);
    const { thumb, runAll, ready } = sliced();
    thumb.prepare(c, 'k1');
    runAll();
    expect(ready()).toBe(0);
    expect(thumb.take(c, 'k1')).toMatch(/^data:image\/png/);
    runAll();
    expect(ready()).toBe(0);
  });

  it('a job overtaken by newer content never reports', () => {
    const c = makeCanvas(800, 600);
    drawMany(c, 40);
    const { thumb, runAll, ready } = sliced();
    thumb.take(c, 'k1');
    thumb.take(c, 'k2');
    runAll();
    expect(ready()).toBe(1);
    expect(thumb.take(c, 'k1')).not.toBe('');
  });
});
