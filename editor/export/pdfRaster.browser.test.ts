import { Ellipse, Rect, type Canvas } from 'fabric';
import { unzlibSync } from 'fflate';
import { describe, expect, test } from 'vitest';
import { contentBounds } from './canvasRegions';
import { buildDrawingPDF } from './imageExport';
import { pdfRaster, splitRows } from './pdfRaster';
import { renderRegionCanvas, withBackground } from './render';
import { canvasForEachTest } from './testing/fixtures';

let canvas: Canvas;
canvasForEachTest((c) => (canvas = c));

/** The image XObjects of a PDF: their dictionaries and their inflated, unpredicted samples. */
function pdfImages(bytes: Uint8Array): { dict: string; samples: Uint8Array }[] {
  const text = new TextDecoder('latin1').decode(bytes);
  const out: { dict: string; samples: Uint8Array }[] = [];
  const re = /<<\s*\/Type \/XObject\s*\/Subtype \/Image([\s\S]*?)>>\s*stream\r?\n/g;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    const dict = m[1];
    const length = Number(/\/Length (\d+)/.exec(dict)![1]);
    const start = m.index + m[0].length;
    const raw = unzlibSync(bytes.subarray(start, start + length));
    const width = Number(/\/Width (\d+)/.exec(dict)![1]);
    const colors = Number(/\/Colors (\d+)/.exec(dict)![1]);
    const row = width * colors;
    const rows = raw.length / (row + 1);
    const samples = new Uint8Array(row * rows);
    for (let y = 0; y < rows; y++) {
      const f = raw[y * (row + 1)];
      for (let x = 0; x < row; x++) {
        const v = raw[y * (row + 1) + 1 + x];
        const left = x >= colors ? samples[y * row + x - colors] : 0;
        const up = y > 0 ? samples[(y - 1) * row + x] : 0;
        samples[y * row + x] = (v + (f === 1 ? left : f === 2 ? up : 0)) & 255;
      }
    }
    out.push({ dict, samples });
  }
  return out;
}

function drawSome(c: Canvas) {
  c.add(
    new Rect({ left: 10, top: 10, originX: 'left', originY: 'top', width: 60, height: 30, fill: '#3366ff', stroke: '#ffffff', strokeWidth: 3, qpId: 'aaaaaaaa', qpKind: 'rect' }),
    new Ellipse({ left: 90, top: 20, originX: 'left', originY: 'top', rx: 25, ry: 15, fill: 'rgba(255,0,0,0.5)', stroke: '#00ff00', qpId: 'bbbbbbbb', qpKind: 'circle' }),
  );
}

describe('the PDF picture', () => {
  test.each([
    ['on an opaque background', '#0a0a0c', false],
    ['without a background, with its alpha as a soft mask', '', true],
  ])('holds exactly the pixels of the drawn region %s', async (_name, color, masked) => {
    drawSome(canvas);
    const region = contentBounds(canvas);
    const picture = withBackground(canvas, color, () => renderRegionCanvas(canvas, region, 2));
    const px = picture.getContext('2d')!.getImageData(0, 0, picture.width, picture.height).data;
    const images = pdfImages(await buildDrawingPDF(canvas, 'full', color));
    const rgb = new Uint8Array((px.length / 4) * 3);
    const alpha = new Uint8Array(px.length / 4);
    for (let i = 0, j = 0; i < px.length; i += 4, j++) {
      rgb.set([px[i], px[i + 1], px[i + 2]], j * 3);
      alpha[j] = px[i + 3];
    }
    expect(images).toHaveLength(masked ? 2 : 1);
    expect(images[0].dict).toContain(`/Width ${picture.width}`);
    expect(images[0].dict).toContain(`/Height ${picture.height}`);
    expect(images[0].samples).toEqual(rgb);
    if (masked) {
      expect(images[0].dict).toMatch(/\/SMask \d+ 0 R/);
      expect(images[1].dict).toContain('/DeviceGray');
      expect(images[1].samples).toEqual(alpha);
    }
  });
});

test('rows carry a filter byte each and the differences to the pixel before; alpha rows only when a pixel is not opaque', () => {
  const px = new Uint8ClampedArray([1, 2, 3, 255, 4, 6, 1, 255, 7, 8, 9, 255, 10, 11, 12, 255]);
  expect(splitRows(px, 2, 2)).toEqual({ rgb: new Uint8Array([1, 1, 2, 3, 3, 4, 254, 1, 7, 8, 9, 3, 3, 3]), alpha: null });
  px[15] = 0;
  expect(splitRows(px, 2, 2).alpha).toEqual(new Uint8Array([1, 255, 0, 1, 255, 1]));
});

test('a picture read band by band keeps every row, and its alpha from the first pixel that is not opaque on', async () => {
  const width = 5;
  const height = 300;
  const picture = document.createElement('canvas');
  picture.width = width;
  picture.height = height;
  const ctx = picture.getContext('2d')!;
  for (let y = 0; y < height; y++) {
    // Opaque rows, then, well below the first band, rows that are not.
    ctx.fillStyle = `rgba(${y % 256}, ${(y * 7) % 256}, 40, ${y < 200 ? 1 : 0.5})`;
    ctx.fillRect(0, y, width, 1);
  }
  ctx.clearRect(2, 250, 1, 1);
  const px = ctx.getImageData(0, 0, width, height).data;
  const r = await pdfRaster(picture);
  const unpredicted = (rows: Uint8Array, colors: number) => {
    const row = width * colors;
    const out = new Uint8Array(row * height);
    for (let y = 0; y < height; y++) {
      expect(rows[y * (row + 1)]).toBe(1);
      for (let x = 0; x < row; x++) {
        out[y * row + x] = (rows[y * (row + 1) + 1 + x] + (x >= colors ? out[y * row + x - colors] : 0)) & 255;
      }
    }
    return out;
  };
  const rgb = unpredicted(unzlibSync(r.rgb), 3);
  const alpha = unpredicted(unzlibSync(r.alpha!), 1);
  for (let i = 0; i < width * height; i++) {
    expect([rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], alpha[i]]).toEqual([px[i * 4], px[i * 4 + 1], px[i * 4 + 2], px[i * 4 + 3]]);
  }
});
