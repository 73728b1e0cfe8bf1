import { afterEach, expect, test } from 'vitest';
import { Rect } from 'fabric';
import { addAll } from '../library/chunks';
import { mountEngine, type Mounted } from '../testing/mountEngine';

let m: Mounted;
afterEach(() => m?.unmount());

// More elements than one call's argument list holds: the stack overflowed from about 45,000.
const MANY = 50000;

test('grouping, deleting and undoing a selection of every element of a very large scene', async () => {
  m = mountEngine(400, 300);
  const e = m.engine;
  const els = [];
  for (let i = 0; i < MANY; i++) {
    const r = new Rect({ left: (i % 250) * 12, top: Math.floor(i / 250) * 12, width: 8, height: 8, stroke: '#f0f0f4' });
    e.tag(r, 'rect');
    els.push(r);
  }
  addAll(e.canvas, els);
  e.commit();

  e.selectAll();
  expect(e.getSelection().length).toBe(MANY);
  e.group();
  expect(e.canvas.getObjects().map((o) => o.qpKind)).toEqual(['group']);
  await e.undo();
  expect(e.count()).toBe(MANY);

  e.selectAll();
  e.deleteSelection();
  expect(e.count()).toBe(0);
  await e.undo();
  expect(e.canvas.getObjects().map((o) => o.qpId)).toEqual(els.map((o) => o.qpId));
}, 600000);
