// The scene text a save writes with a multiple selection held: a member's text is its record in
// the scene, with the selection's transform applied as the canvas applies it when it writes the
// member. The kept texts and the worked-out placements must give, byte for byte, what the canvas
// writes in one piece, however the members were selected and the selection moved.
import { expect, test } from 'vitest';
import type { FabricObject, Group } from 'fabric';
import { addRect, nextFrame } from '../testing/diagramTestKit';
import type { CanvasEngine } from '../index';
import { mixedSceneText } from '../testing/copyFixture';
import { mountsForEachTest } from '../testing/mountEngine';
import { click, drag } from '../testing/pointer';

const mount = mountsForEachTest();

/** The centre of an element in drawing-area pixels. */
function centreOf(e: CanvasEngine, o: FabricObject): [number, number] {
  const c = o.getCenterPoint();
  const v = e.canvas.viewportTransform;
  return [c.x * v[0] + v[4], c.y * v[3] + v[5]];
}

/** Gives some elements placements of their own (turned, mirrored, scaled, skewed), as saved. */
function ownPlacements(e: CanvasEngine) {
  const [rect, sloppy, circle, diamond, triangle] = e.canvas.getObjects();
  rect.set({ angle: 31.7 });
  sloppy.set({ flipX: true, angle: -12.25 });
  circle.set({ scaleX: 0.73, scaleY: 1.41 });
  diamond.set({ skewX: 9.5, angle: 200 });
  triangle.set({ flipY: true, scaleX: 1.2 });
  // Enough more for a selection of every element to be brought up to date in idle time.
  const origins = [['left', 'top'], ['center', 'center'], ['right', 'bottom']] as const;
  for (let i = 0; i < 70; i++) {
    const [originX, originY] = origins[i % 3];
    const r = addRect(e, 20 + ((i * 37.31) % 480), 150 + ((i * 23.7) % 240), 11.5, 7.25, i % 2 ? '#884422' : 'transparent');
    r.set({ originX, originY, angle: (i * 13.7) % 360, scaleX: 0.5 + (i % 5) * 0.3, flipX: i % 4 === 1, skewY: i % 7 === 3 ? 4.5 : 0 });
  }
  for (const o of e.canvas.getObjects()) o.setCoords();
  e.commit();
}

/** How the members are selected. */
const selections: [string, (e: CanvasEngine) => void][] = [
  ['select all', (e) => e.selectAll()],
  ['a click and shift-clicks', (e) => {
    const all = e.canvas.getObjects();
    const group = all.find((o) => o.qpKind === 'group') as Group;
    const picture = all.find((o) => o.qpKind === 'image')!;
    // Elements are picked by painted pixels: an outline on its edge, a filled member inside.
    const { tl, bl } = all[0].aCoords;
    click(e, (tl.x + bl.x) / 2, (tl.y + bl.y) / 2);
    for (const o of [group.getObjects()[0], picture]) click(e, ...centreOf(e, o), { shiftKey: true });
  }],
  ['a box drawn over some', (e) => drag(e, [5, 150], [520, 400])],
];

/** What happens to the selection before the save. */
const moves: [string, (e: CanvasEngine) => void][] = [
  ['just selected', () => {}],
  ['dragged, not committed', (e) => {
    const sel = e.canvas.getActiveObject()!;
    sel.set({ left: sel.left + 10.123456789, top: sel.top - 3.3333333 });
    sel.setCoords();
  }],
  ['nudged', (e) => e.nudge(7, -2)],
  ['turned and scaled', (e) => {
    e.canvas.getActiveObject()!.set({ angle: 33.3, scaleX: 0.71, scaleY: 1.3 });
    e.commit();
  }],
  ['mirrored', (e) => e.flipSelection('h')],
];

const cases = selections.flatMap(([how, select]) => moves.map(([what, move]) => [`${how}, ${what}`, select, move] as const));

/** Resolves once the page has had idle time to spare, after the work queued for it before. */
const idleTime = () => new Promise<void>((resolve) => {
  let slices = 0;
  const next = () => requestIdleCallback((d) => (++slices >= 20 && d.timeRemaining() > 5 ? resolve() : next()));
  next();
});

test.each(cases)('the saved scene with members chosen by %s is the canvas\'s own writing', async (_, select, move) => {
  const e = mount();
  const text = await mixedSceneText(e);
  await e.loadSceneJSON(text);
  e.setTool('select');
  ownPlacements(e);
  // Clicks pick by painted pixels: the scene is drawn first.
  await nextFrame();
  select(e);
  expect(e.getSelection().length).toBeGreaterThanOrEqual(3);
  move(e);
  expect(e.toSceneText()).toBe(e.serialize());
  // The texts kept by that save serve the next.
  expect(e.toSceneText()).toBe(e.serialize());
  // And those brought up to the selection in idle time, after the selection changed again.
  move(e);
  await idleTime();
  expect(e.toSceneText()).toBe(e.serialize());
  e.canvas.discardActiveObject();
  expect(e.toSceneText()).toBe(e.serialize());
});
