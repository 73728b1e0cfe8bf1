import { afterEach, describe, expect, test } from 'vitest';
import { ActiveSelection, Ellipse, FabricImage, Group, IText, Rect, type FabricObject } from 'fabric';
import { buildArrow } from '../tools/arrows';
import { addRect, drag } from '../testing/diagramTestKit';
import type { CanvasEngine } from '../index';
import { mountEngine, pngDataURL, type Mounted } from '../testing/mountEngine';

let m: Mounted;
let ref: Mounted;
afterEach(() => {
  m?.unmount();
  ref?.unmount();
});

/** A small scene of several kinds: two rectangles joined by a bound arrow, an ellipse, a text, a group, a frame. */
function fixture(e: CanvasEngine) {
  const a = addRect(e, 100, 100, 80, 60);
  const b = addRect(e, 400, 100, 80, 60, '#aa3355');
  const arrow = buildArrow({ x1: 180, y1: 130, x2: 400, y2: 130, stroke: '#ffffff', strokeWidth: 3 });
  e.tag(arrow, 'arrow');
  arrow.qpStartBind = { id: a.qpId!, point: 'right' };
  arrow.qpEndBind = { id: b.qpId!, point: 'left' };
  e.canvas.add(arrow);
  const ell = new Ellipse({ left: 120, top: 300, rx: 40, ry: 25, originX: 'left', originY: 'top', fill: 'transparent', stroke: '#ffffff', strokeWidth: 3 });
  e.tag(ell, 'circle');
  const text = new IText('note', { left: 500, top: 350, fontSize: 20, fill: '#f0f0f4' });
  e.tag(text, 'text');
  const member = new Rect({ left: 0, top: 0, width: 20, height: 20, fill: '#22cc88' });
  e.tag(member, 'rect');
  const group = new Group([member, new Rect({ left: 30, top: 30, width: 10, height: 10, fill: '#2288cc' })], { left: 650, top: 300, subTargetCheck: false, interactive: false });
  e.tag(group, 'group');
  const frame = new Rect({ left: 600, top: 30, width: 200, height: 120, originX: 'left', originY: 'top', fill: 'transparent', stroke: 'rgba(139,92,246,0.55)', strokeWidth: 1, strokeDashArray: [6, 4], strokeUniform: true });
  e.tag(frame, 'frame');
  frame.set({ qpFrameName: 'Frame 1', qpFrameIndex: 1 });
  e.canvas.add(ell, text, group, frame);
  e.commit();
  return { a, b, ell, text, group, member, frame };
}

type Scene = ReturnType<typeof fixture>;
type Edit = (e: CanvasEngine, s: Scene) => void | Promise<void>;

const select = (e: CanvasEngine, ...els: FabricObject[]) =>
  e.canvas.setActiveObject(els.length === 1 ? els[0] : new ActiveSelection(els, { canvas: e.canvas }));
const byKind = (e: CanvasEngine, kind: string) => e.canvas.getObjects().filter((o) => o.qpKind === kind);

const sequences: [string, Edit[]][] = [
  ['moves by dragging, the bound arrow following', [
    (e) => drag(e, [140, 130], [140, 230]),
    (e) => drag(e, [440, 130], [470, 160]),
  ]],
  ['style changes, a hand-drawn replacement and back', [
    (e, s) => { select(e, s.a); e.setStyle({ stroke: '#ff0000' }); },
    (e) => e.setStyle({ opacity: 0.5, strokeWidth: 6 }),
    (e) => e.setStyle({ sloppiness: 1 }),
    (e) => e.setStyle({ cornerRadius: 4 }),
    (e) => e.setStyle({ sloppiness: 0 }),
  ]],
  ['a multiple selection moved, nudged, flipped and aligned', [
    (e, s) => { select(e, s.a, s.ell, s.text); const sel = e.canvas.getActiveObject()!; sel.set({ left: sel.left + 25, top: sel.top - 10 }); sel.setCoords(); e.commit(); },
    (e) => e.nudge(3, 0),
    (e) => e.flipSelection('h'),
    (e) => e.align('left'),
    (e) => { e.canvas.discardActiveObject(); e.commit(); },
  ]],
  // A member's text follows its multiple selection without being written again where only its
  // place changed: each step here changes the selection or a member after such a text, with the
  // selection still held or let go.
  ['a multiple selection turned, scaled and restyled, then let go', [
    (e, s) => { select(e, s.a, s.ell, s.text); e.commit(); },
    (e) => { e.canvas.getActiveObject()!.set({ angle: 30 }); e.commit(); },
    (e) => { const sel = e.canvas.getActiveObject()!; sel.set({ left: sel.left + 25, scaleY: 0.5 }); e.commit(); },
    (e) => e.nudge(0, 4),
    (e) => e.setStyle({ stroke: '#00ff00' }),
    (e, s) => { s.ell.set('fill', '#ffcc00'); e.commit(); },
    (e) => { const sel = e.canvas.getActiveObject()!; sel.set({ left: sel.left + 25, angle: 15 }); e.canvas.discardActiveObject(); e.commit(); },
    (e, s) => { select(e, s.a, s.ell); e.commit(); },
    (e, s) => { s.ell.set('fill', '#ffccff'); e.canvas.discardActiveObject(); e.commit(); },
    (e, s) => { select(e, s.a, s.b); e.commit(); },
    (e, s) => { (e.canvas.getActiveObject() as ActiveSelection).add(s.text); e.canvas.discardActiveObject(); e.commit(); },
    (e, s) => { select(e, s.a, s.b, s.ell); e.group(); },
    (e) => e.ungroup(),
    (e) => { e.canvas.getActiveObject()!.set('scaleX', 1.5); e.canvas.discardActiveObject(); e.commit(); },
    (e, s) => { select(e, s.a, s.b); e.commit(); },
    (e, s) => { e.canvas.discardActiveObject(); select(e, s.a, s.b); e.canvas.getActiveObject()!.set('flipY', true); e.commit(); },
  ]],
  ['group, ungroup and a member restyled inside a group', [
    (e, s) => { select(e, s.a, s.ell); e.group(); },
    (e) => e.ungroup(),
    (e, s) => { s.member.set('fill', '#ffee00'); s.group.set('dirty', true); e.commit(); },
    (e, s) => { select(e, s.group); e.ungroup(); },
  ]],
  // Members let go of take their texts from the group's: only their place in the scene changes.
  ['groups turned, scaled, mirrored and moved, then ungrouped', [
    (e, s) => { select(e, s.group); e.ungroup(); },
    (e, s) => { select(e, s.a, s.text, s.ell); e.group(); },
    (e) => { e.canvas.getActiveObject()!.set({ left: 33.3333, top: 250.125 }); e.commit(); },
    (e) => e.ungroup(),
    (e, s) => { select(e, s.a, s.b, s.text); e.group(); },
    (e) => { e.canvas.getActiveObject()!.set({ angle: 25, scaleX: 1.3 }); e.commit(); },
    (e) => e.ungroup(),
    (e, s) => { select(e, s.ell, s.b); e.group(); },
    (e) => { e.canvas.getActiveObject()!.set({ flipX: true, skewY: 10 }); e.commit(); },
    (e) => e.ungroup(),
    (e, s) => { select(e, s.a, s.ell); e.group(); },
    (e) => { (e.canvas.getActiveObject() as Group).getObjects()[0].set('fill', '#abcdef'); e.canvas.getActiveObject()!.set('dirty', true); e.ungroup(); },
  ]],
  ['stacking order', [
    (e, s) => { select(e, s.text); e.zorder('back'); },
    (e) => e.zorder('forward'),
    (e, s) => { select(e, s.a, s.b); e.zorder('front'); },
  ]],
  ['texts, frames, deletions and copies', [
    (e, s) => { s.text.set('text', 'changed\ntwice'); e.commit(); },
    (e, s) => { select(e, s.frame); e.setFrameName('Intro'); },
    (e, s) => { select(e, s.ell); e.deleteSelection(); },
    (e, s) => { select(e, s.b); return e.duplicateSelection(); },
    (e) => e.clearScene(),
  ]],
  ['a picture added and cropped', [
    (e) => e.addImage(pngDataURL(40, 30), 300, 400),
    (e) => e.cropImage({ top: 0.1, right: 0.2, bottom: 0, left: 0.1 }),
    (e) => e.setImageSize(80, 60),
  ]],
  ['an arrow restyled and its caps changed', [
    (e) => { select(e, byKind(e, 'arrow')[0]); e.setStyle({ stroke: '#33ff33', lineStyle: 'dashed' }); },
    (e) => e.setArrowCap('start', 'dot'),
  ]],
  ['an element joins a multiple selection that moves; a text is typed into', [
    (e, s) => {
      // Added to a selection already made, as a shift-click adds it.
      const sel = new ActiveSelection([s.b], { canvas: e.canvas });
      e.canvas.setActiveObject(sel);
      sel.add(s.ell);
      sel.set({ left: sel.left + 40 });
      sel.setCoords();
      e.commit();
    },
    (e, s) => {
      e.canvas.discardActiveObject();
      select(e, s.text);
      s.text.enterEditing();
      s.text.insertChars('!!', undefined, 1);
      s.text.exitEditing();
      e.commit();
    },
  ]],
];

/**
 * The fixture as a loaded scene: written, then loaded, so that the history starts with the
 * snapshot a load makes (written in idle time after the first draw).
 */
async function loadedFixture(e: CanvasEngine): Promise<Scene> {
  // A flipped element: joining a selection sets its flips before any other write.
  fixture(e).ell.set('flipX', true);
  await e.loadSceneJSON(e.serialize());
  const [a, b] = byKind(e, 'rect');
  const group = byKind(e, 'group')[0] as Group;
  return {
    a: a as Rect, b: b as Rect, ell: byKind(e, 'circle')[0] as Ellipse, text: byKind(e, 'text')[0] as IText, group,
    member: group.getObjects()[0] as Rect, frame: byKind(e, 'frame')[0] as Rect,
  } as Scene;
}

const starts: [string, (e: CanvasEngine) => Scene | Promise<Scene>][] = [
  ['drawn', fixture],
  ['loaded, edited before its snapshot is written', loadedFixture],
];

/** What showing a snapshot from its text gives: the scene as a freshly loaded canvas writes it. */
async function rebuilt(text: string) {
  await ref.engine.loadSceneJSON(text);
  return ref.engine.serialize();
}

describe('undo and redo give the scenes that rebuilding each snapshot from its text gives', () => {
  const cases = starts.flatMap(([start, make]) => sequences.map(([name, edits]) => [`${start}: ${name}`, make, edits] as const));
  test.each(cases)('%s', async (_name, make, edits) => {
    m = mountEngine();
    ref = mountEngine();
    const e = m.engine;
    const s = await make(e);
    const written = [e.serialize()];
    for (const edit of edits) {
      await edit(e, s);
      const now = e.serialize();
      if (now !== written[written.length - 1]) written.push(now);
    }
    // One snapshot per edit that changed the scene, each the canvas written in one piece.
    expect(e.history.slice(-written.length).map(String)).toEqual(written);
    expect(e.hpos).toBe(e.history.length - 1);

    const shownBack: string[] = [];
    while (e.canUndo() && e.hpos > e.history.length - written.length) {
      await e.undo();
      shownBack.push(e.serialize());
    }
    const wantBack: string[] = [];
    for (let i = written.length - 2; i >= 0; i--) wantBack.push(await rebuilt(written[i]));
    expect(shownBack).toEqual(wantBack);

    const shownForward: string[] = [];
    while (e.canRedo()) {
      await e.redo();
      shownForward.push(e.serialize());
    }
    const wantForward: string[] = [];
    for (let i = 1; i < written.length; i++) wantForward.push(await rebuilt(written[i]));
    expect(shownForward).toEqual(wantForward);

    // A commit after the round trip finds the scene unchanged: no step added.
    const steps = e.history.length;
    e.commit();
    expect(e.history.length).toBe(steps);
  });

  test('an edit after undoing part of the way drops the redo tail; the kept steps still undo', async () => {
    m = mountEngine();
    ref = mountEngine();
    const e = m.engine;
    const s = fixture(e);
    const start = e.serialize();
    drag(e, [140, 130], [200, 200]);
    select(e, s.ell);
    e.setStyle({ stroke: '#0000ff' });
    await e.undo();
    await e.undo();
    expect(e.serialize()).toBe(await rebuilt(start));
    select(e, byKind(e, 'text')[0]);
    e.setStyle({ fontSize: 40 });
    const edited = e.serialize();
    expect(e.canRedo()).toBe(false);
    await e.undo();
    expect(e.serialize()).toBe(await rebuilt(start));
    await e.redo();
    expect(e.serialize()).toBe(await rebuilt(edited));
  });

  test('undo of a delete makes every element again in its place, leaving out a picture that no longer loads', async () => {
    m = mountEngine();
    ref = mountEngine();
    const e = m.engine;
    fixture(e);
    const lost = new FabricImage(document.createElement('img'), { left: 40, top: 40, width: 5, height: 5 });
    lost.getSrc = () => 'data:image/png;base64,AAAA';
    e.tag(lost, 'image');
    e.canvas.insertAt(3, lost);
    e.commit();
    const start = e.serialize();
    e.selectAll();
    e.deleteSelection();
    expect(e.canvas.getObjects()).toHaveLength(0);
    await e.undo();
    expect(e.canvas.getObjects()).toHaveLength(JSON.parse(start).objects.length - 1);
    const shown = await rebuilt(start);
    expect(e.serialize()).toBe(shown);
    // Each element made again knows its own text: a further step and its undo give the same scene.
    select(e, byKind(e, 'circle')[0]);
    e.nudge(5, 0);
    await e.undo();
    expect(e.serialize()).toBe(shown);
    await e.redo();
    await e.undo();
    expect(e.serialize()).toBe(shown);
  });

  // Undo makes the elements it lacks from their texts and keeps those texts as theirs: every
  // later snapshot is checked against the canvas written in one piece (see history.ts).
  const madeThenEdited: [string, Edit, Edit][] = [
    ['a group undone, then one of the elements made again restyled and another moved', (e, s) => { select(e, s.a, s.b, s.ell); e.group(); }, (e) => {
      byKind(e, 'rect')[0].set('fill', '#123456');
      byKind(e, 'circle')[0].set({ left: 90, top: 420 });
      e.commit();
    }],
    ['an ungroup undone, then the group made again moved and a member restyled', (e, s) => { select(e, s.group); e.ungroup(); }, (e) => {
      const g = byKind(e, 'group')[0] as Group;
      g.set({ left: g.left + 30 });
      e.commit();
      g.getObjects()[1].set('fill', '#ff8800');
      g.set('dirty', true);
      e.commit();
    }],
    // A group of plain shapes made again takes the text it was made from without being written.
    ['an ungroup undone, then another element moved', (e, s) => { select(e, s.group); e.ungroup(); }, (e) => {
      byKind(e, 'circle')[0].set({ left: 90, top: 420 });
      e.commit();
    }],
    ['a group of shapes undone and redone, then another element moved', (e, s) => { select(e, s.a, s.b, s.ell); e.group(); }, async (e) => {
      await e.redo();
      byKind(e, 'text')[0].set({ left: 20 });
      e.commit();
    }],
    ['a group with a text undone and redone, then another element moved', (e, s) => { select(e, s.a, s.text, s.ell); e.group(); }, async (e) => {
      await e.redo();
      byKind(e, 'frame')[0].set({ left: 20 });
      e.commit();
    }],
    ['a delete undone, then the elements made again grouped', (e, s) => { select(e, s.a, s.text, s.group); e.deleteSelection(); }, (e) => {
      select(e, byKind(e, 'rect')[0], byKind(e, 'text')[0]);
      e.group();
    }],
  ];
  test.each(madeThenEdited)('%s: each step is the scene as written, and undo and redo show them back', async (_, step, edit) => {
    m = mountEngine();
    ref = mountEngine();
    const e = m.engine;
    const s = fixture(e);
    const start = e.serialize();
    await step(e, s);
    await e.undo();
    expect(e.serialize()).toBe(await rebuilt(start));
    const base = e.hpos;
    await edit(e, s);
    const edited = e.serialize();
    expect(String(e.history[e.hpos])).toBe(edited);
    while (e.hpos > base) await e.undo();
    expect(e.serialize()).toBe(await rebuilt(start));
    while (e.canRedo()) await e.redo();
    expect(e.serialize()).toBe(await rebuilt(edited));
  });

  test('an element edited but not yet committed is put back by undo', async () => {
    m = mountEngine();
    ref = mountEngine();
    const e = m.engine;
    const s = fixture(e);
    const start = e.serialize();
    s.b.set('left', s.b.left + 50);
    e.commit();
    s.a.set({ left: 5, angle: 30 });
    await e.undo();
    expect(e.serialize()).toBe(await rebuilt(start));
  });

  test.each([
    ['a change of its outline remakes the element', (o: FabricObject) => o.set('strokeLineCap', 'square'), false],
    ['a move puts the element itself back', (o: FabricObject) => o.set({ left: 300, angle: 30 }), true],
    ['a change of its colours puts the element itself back', (o: FabricObject) => o.set({ fill: '#123456', stroke: null }), true],
    ['a change of its width, dash and opacity puts the element itself back', (o: FabricObject) => o.set({ strokeWidth: 7, strokeDashArray: [4, 2], opacity: 0.5 }), true],
  ])('undo keeps the elements it does not change; %s', async (_, change, kept) => {
    m = mountEngine();
    const e = m.engine;
    const s = fixture(e);
    const before = e.canvas.getObjects();
    const text = e.serialize();
    change(s.ell);
    e.commit();
    await e.undo();
    const after = e.canvas.getObjects();
    expect(after.filter((o) => before.includes(o))).toHaveLength(before.length - (kept ? 0 : 1));
    expect(after.includes(s.ell)).toBe(kept);
    expect(after.map((o) => o.qpId)).toEqual(before.map((o) => o.qpId));
    expect(after.every((o) => o.selectable && o.evented)).toBe(true);
    expect(e.serialize()).toBe(text);
  });
});

describe('the snapshot of a loaded scene', () => {
  const scene = (n: number) => {
    const objects = [];
    for (let i = 0; i < n; i++) {
      objects.push({ type: 'Rect', originX: 'left', originY: 'top', left: (i % 30) * 20, top: Math.floor(i / 30) * 20, width: 10, height: 10, fill: '#22cc88', qpId: `r${i}`, qpKind: 'rect' });
    }
    return JSON.stringify({ version: '7.3.1', objects, background: 'transparent' });
  };

  test('is written in idle time after the load, and is then the scene as loaded', async () => {
    m = mountEngine();
    const e = m.engine;
    await e.loadSceneJSON(scene(2000));
    const loaded = e.serialize();
    const first = e.history[0];
    expect([e.history.length, e.hpos, first.complete]).toEqual([1, 0, false]);
    await expect.poll(() => first.complete, { timeout: 10000 }).toBe(true);
    expect(e.history[0]).toBe(first);
    expect(first.text()).toBe(loaded);
    e.commit();
    expect(e.history).toHaveLength(1);
  });

  test('undone to before its snapshot was written, shows the scene as loaded; a second load takes over', async () => {
    m = mountEngine();
    ref = mountEngine();
    const e = m.engine;
    await e.loadSceneJSON(scene(600));
    const loaded = e.serialize();
    const els = e.canvas.getObjects();
    els[5].set('left', 999);
    e.canvas.remove(els[7]);
    e.canvas.moveObjectTo(els[0], 300);
    e.commit();
    expect(e.history).toHaveLength(2);
    await e.undo();
    expect(e.serialize()).toBe(await rebuilt(loaded));
    // A load over a scene whose snapshot is still being written starts a history of its own.
    await e.loadSceneJSON(scene(300));
    const again = e.serialize();
    await e.loadSceneJSON(scene(500));
    e.canvas.getObjects()[3].set('top', -50);
    e.commit();
    await e.undo();
    expect(e.history).toHaveLength(2);
    expect(e.serialize()).toBe(await rebuilt(scene(500)));
    expect(again).not.toBe(e.serialize());
  });
});

describe('snapshots share what did not change', () => {
  test('a one-element edit of a large scene writes one new record text and shares the rest', () => {
    m = mountEngine();
    const e = m.engine;
    for (let i = 0; i < 600; i++) {
      const r = new Rect({ left: (i % 30) * 20, top: Math.floor(i / 30) * 20, width: 10, height: 10 });
      e.tag(r, 'rect');
      e.canvas.add(r);
    }
    e.commit();
    const first = e.history[e.hpos];
    e.canvas.getObjects()[450].set('left', 3);
    e.commit();
    const second = e.history[e.hpos];
    const a = first.cells();
    const b = second.cells();
    expect(b.filter((c, i) => c !== a[i])).toHaveLength(1);
    expect(second.runs.filter((run, i) => run !== first.runs[i])).toHaveLength(1);
  });
});

// The kept texts learn of a change through `set()` alone; the program writes recorded values no
// other way (see recordedWrites.test.ts). A plain assignment leaves the kept text stale: a
// duplicate would copy the stale value ("Copy of Named" for a frame whose name was cleared) and a
// commit would keep a snapshot unlike the canvas. Under test both are checked against the element
// written anew, so such an assignment fails the test that made it.
describe('a recorded value assigned without set()', () => {
  function namedFrame(e: CanvasEngine) {
    const frame = new Rect({ left: 100, top: 100, width: 200, height: 120, fill: 'transparent', stroke: '#8b5cf6' });
    e.tag(frame, 'frame');
    frame.set({ qpFrameName: 'Named', qpFrameIndex: 1 });
    e.canvas.add(frame);
    e.commit();
    e.canvas.setActiveObject(frame);
    return frame;
  }

  test.each<[string, (f: FabricObject) => void, boolean]>([
    ['its name cleared through set()', (f) => f.set('qpFrameName', ''), true],
    ['its name cleared by assignment', (f) => { f.qpFrameName = ''; }, false],
  ])('a frame %s, then duplicated', async (_, change, told) => {
    m = mountEngine();
    const e = m.engine;
    change(namedFrame(e));
    const duplicate = e.duplicateSelection();
    if (!told) {
      await expect(duplicate).rejects.toThrow('differs from the source: it changed without being marked');
      return;
    }
    await duplicate;
    expect(e.canvas.getObjects().map((o) => o.qpFrameName)).toEqual(['', 'Copy of Frame']);
  });

  test('a move by assignment fails the commit\'s check against the canvas', () => {
    m = mountEngine();
    const e = m.engine;
    const frame = namedFrame(e);
    frame.left += 7;
    expect(() => e.commit()).toThrow('An undo snapshot differs from the scene');
    frame.set('left', frame.left);
    expect(() => e.commit()).not.toThrow();
  });
});
