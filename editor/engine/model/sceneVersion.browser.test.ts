// What a page needs to know before it shows a scene stored by another page: whether the scene
// changed since a given moment, and whether a gesture is still under way.
import { describe, expect, test } from 'vitest';
import type { IText } from 'fabric';
import { addRect, click, drag, mouse } from '../testing/diagramTestKit';
import { mountsForEachTest } from '../testing/mountEngine';
import { key } from '../testing/pointer';

const mount = mountsForEachTest();

describe('the scene version', () => {
  test('changes with an edit, stays with a selection, and comes back with the undo', async () => {
    const e = mount();
    const empty = e.sceneVersion();
    const r = addRect(e, 100, 100, 80, 60);
    e.commit();
    const drawn = e.sceneVersion();
    expect(drawn).not.toBe(empty);
    e.canvas.setActiveObject(r);
    e.commit();
    e.canvas.discardActiveObject();
    e.commit();
    expect(e.sceneVersion()).toBe(drawn);
    e.setTool('rect');
    drag(e, [300, 300], [400, 380]);
    expect(e.sceneVersion()).not.toBe(drawn);
    await e.undo();
    expect(e.sceneVersion()).toBe(drawn);
    await e.loadSceneJSON(e.toSceneJSON());
    expect(e.sceneVersion()).not.toBe(drawn);
  });
});

describe('a gesture under way', () => {
  test('lasts from press to release, and over the points of a line or an arrow', () => {
    const e = mount();
    expect(e.gestureUnderWay()).toBe(false);
    // a rectangle drawn, then moved by its outline
    for (const [tool, from] of [['rect', [100, 100]], ['select', [100, 125]]] as const) {
      e.setTool(tool);
      mouse(e, 'down', from[0], from[1]);
      mouse(e, 'move', 200, 200);
      expect(e.gestureUnderWay()).toBe(true);
      mouse(e, 'up', 200, 200);
      expect(e.gestureUnderWay()).toBe(false);
    }

    for (const tool of ['line', 'arrow', 'polygon'] as const) {
      e.setTool(tool);
      click(e, 500, 100);
      expect(e.gestureUnderWay()).toBe(true);
      key('Escape');
      expect(e.gestureUnderWay()).toBe(false);
    }
  });

  test('lasts while a text is being typed', () => {
    const e = mount();
    e.setTool('text');
    click(e, 300, 300);
    const text = e.canvas.getObjects().at(-1) as IText;
    text.insertChars('typing', undefined, 0);
    expect(e.gestureUnderWay()).toBe(true);
    text.exitEditing();
    expect(e.gestureUnderWay()).toBe(false);
  });
});
