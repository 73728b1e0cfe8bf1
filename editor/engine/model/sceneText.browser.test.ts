import { afterEach, describe, expect, test } from 'vitest';
import { ActiveSelection, Group, IText, Line, Rect } from 'fabric';
import { addRect } from '../testing/diagramTestKit';
import type { CanvasEngine } from '../index';
import { mountEngine, type Mounted } from '../testing/mountEngine';

let m: Mounted;
afterEach(() => m?.unmount());

/** Two rectangles, a text and a group of two, none of them committed yet. */
function drawn(e: CanvasEngine) {
  const a = addRect(e, 10, 10, 40, 30);
  const b = addRect(e, 100, 10, 40, 30, '#aa3355');
  const text = new IText('note', { left: 200, top: 40, fontSize: 20, fill: '#f0f0f4' });
  e.tag(text, 'text');
  const member = new Rect({ left: 0, top: 0, width: 20, height: 20, fill: '#22cc88' });
  const group = new Group([member, new Rect({ left: 30, top: 30, width: 10, height: 10, fill: '#2288cc' })], { left: 300, top: 100 });
  e.tag(group, 'group');
  e.canvas.add(text, group);
  return { a, b, text, group, member };
}

type State = (e: CanvasEngine, s: ReturnType<typeof drawn>) => void | Promise<void>;

const states: [string, State][] = [
  ['never written', () => {}],
  ['edited after a commit, a group member too', (e, s) => {
    e.commit();
    s.a.set({ left: 70, angle: 15 });
    s.member.set('fill', '#ffee00');
    s.group.set('dirty', true);
    s.text.set('text', 'two\nlines');
  }],
  ['a multiple selection moved and not yet committed', (e, s) => {
    e.commit();
    const sel = new ActiveSelection([s.a, s.text], { canvas: e.canvas });
    e.canvas.setActiveObject(sel);
    sel.set({ left: sel.left + 33, top: sel.top - 7 });
    sel.setCoords();
  }],
  ['a gesture preview and a guide on the canvas', (e) => {
    e.commit();
    const preview = new Rect({ left: 5, top: 5, width: 9, height: 9 });
    e.canvas.add(preview);
    e.gesture = { kind: 'box', start: { x: 5, y: 5 }, preview };
    const guide = new Line([0, 0, 100, 0], { stroke: '#ff00ff' });
    guide._isGuide = true;
    e.canvas.add(guide);
    e.snapGuides.push(guide);
  }],
  ['loaded and edited before its snapshot is written', async (e, s) => {
    s.b.set('flipY', true);
    await e.loadSceneJSON(e.serialize());
    e.canvas.getObjects()[0].set('top', 200);
  }],
  ['removed and restacked', (e, s) => {
    e.commit();
    e.canvas.remove(s.b);
    e.canvas.moveObjectTo(s.group, 0);
  }],
];

describe('the scene text from the kept element texts', () => {
  test.each(states)('equals the scene written in one piece: %s', async (_name, state) => {
    m = mountEngine();
    const e = m.engine;
    const s = drawn(e);
    await state(e, s);
    expect(e.toSceneText()).toBe(JSON.stringify(e.toSceneJSON()));
    // And again, now that every element's text is kept.
    expect(e.toSceneText()).toBe(e.serialize());
  });
});
