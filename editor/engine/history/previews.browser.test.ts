import { afterEach, describe, expect, test } from 'vitest';
import { Rect } from 'fabric';
import { mountEngine, type Mounted } from '../testing/mountEngine';

let m: Mounted;
afterEach(() => m?.unmount());

function engineWithRect() {
  m = mountEngine();
  const e = m.engine;
  const r = new Rect({ left: 10, top: 10, width: 50, height: 40, originX: 'left', originY: 'top', stroke: '#00ff00', strokeWidth: 3 });
  e.tag(r, 'rect');
  e.canvas.add(r);
  e.commit();
  e.canvas.setActiveObject(r);
  return { e, id: r.qpId };
}

const only = (e: Mounted['engine']) => e.canvas.getObjects()[0];

describe('previewChange', () => {
  test('many previews and one commit are one undo step, back to the state before the gesture', async () => {
    const { e, id } = engineWithRect();
    let notified = 0;
    e.on(() => notified++);
    for (let n = 99; n >= 0; n--) e.previewChange(() => e.setStyle({ opacity: n / 100 }));
    expect(only(e).opacity).toBe(0);
    expect(notified).toBeGreaterThanOrEqual(100);
    e.commit();

    await e.undo();
    expect(only(e).qpId).toBe(id);
    expect(only(e).opacity).toBe(1);
    await e.undo();
    expect(e.count()).toBe(0);
    expect(e.canUndo()).toBe(false);
    await e.redo();
    await e.redo();
    expect(only(e).opacity).toBe(0);
    expect(e.canRedo()).toBe(false);
  });

  test('a preview that commits on its own (a corner radius) records nothing until the commit', async () => {
    const { e } = engineWithRect();
    e.previewChange(() => e.setStyle({ cornerRadius: 20 }));
    e.previewChange(() => e.setStyle({ cornerRadius: 30 }));
    await e.undo();
    // The previews were never recorded: the step undone is the rectangle's arrival.
    expect(e.count()).toBe(0);
  });

  test('a commit with no change after previews that came back pushes nothing', async () => {
    const { e } = engineWithRect();
    e.previewChange(() => e.setStyle({ opacity: 0.4 }));
    e.previewChange(() => e.setStyle({ opacity: 1 }));
    e.commit();
    await e.undo();
    expect(e.count()).toBe(0);
  });
});
