// Test helper: a small scene of every kind of element at uneven places, for the commands that copy
// elements or write a selection, and a way to compare scenes whose fresh ids differ.
import { ActiveSelection, Group, IText, Path, Rect } from 'fabric';
import { addBoundPair, addDrawnShapes, addRect, type DrawnShape } from './diagramTestKit';
import type { CanvasEngine } from '../index';
import { pngDataURL } from './mountEngine';

/**
 * The scene text of clean and hand-drawn shapes, a line, a text, a bound arrow, a group, a frame
 * and a picture, at uneven places, drawn on `e`.
 */
export async function mixedSceneText(e: CanvasEngine): Promise<string> {
  // Texts are measured as they are made: the font is loaded before any is, so every run measures alike.
  await document.fonts.load("20px 'Merrowscript'");
  const shapes: DrawnShape[] = [
    ['rect', 0, 20.123456, 200.987654],
    ['rect', 1, 120.5, 200.25],
    ['circle', 1, 220.33333, 210.1],
    ['diamond', 2, 320.75, 190.0001],
    ['triangle', 0, 420.4, 205.6],
  ];
  addDrawnShapes(e, shapes, 80.3, 60.7);
  // Ids from elsewhere may be of any length: a copy's fresh id then moves the rest of its text.
  const [first, second] = e.canvas.getObjects();
  first.qpId = 'x';
  second.qpId = 'an-id-from-another-program';
  const line = new Path('M 0 320 L 90.5 380.25', { fill: '', stroke: '#f0f0f4', strokeWidth: 3 });
  e.tag(line, 'line');
  const text = new IText('note', { left: 200.7, top: 340.3, fontSize: 20, fill: '#f0f0f4', fontFamily: e.fontFamily() });
  e.tag(text, 'text');
  const member = new Rect({ left: 0, top: 0, width: 20, height: 20, fill: '#22cc88' });
  e.tag(member, 'rect');
  const group = new Group([member, new Rect({ left: 30, top: 30, width: 10, height: 10, fill: '#2288cc' })], { left: 650.5, top: 300.5 });
  e.tag(group, 'group');
  const frame = addRect(e, 600.2, 30.9, 200, 120, 'transparent');
  e.tag(frame, 'frame');
  frame.set({ qpFrameName: 'Frame 1', qpFrameIndex: 1 });
  e.canvas.add(line, text, group);
  addBoundPair(e, 40.6, 420.45);
  e.tool = 'select';
  await e.addImage(pngDataURL(40, 30), 300.5, 400.5);
  e.canvas.discardActiveObject();
  return e.serialize();
}

/** The element types of `mixedSceneText`, bottom first. */
export const mixedSceneTypes = ['Rect', 'Path', 'Path', 'Path', 'Path', 'Rect', 'Path', 'IText', 'Group', 'Rect', 'Rect', 'Group', 'Image'];

/** Ids named by their order of first appearance, so that two runs' fresh ids compare. */
export function plainIds(text: string): string {
  const names = new Map<string, string>();
  return text.replace(/"(qpId|id)":"([^"]+)"/g, (_, key: string, id: string) => {
    if (!names.has(id)) names.set(id, `#${names.size}`);
    return `"${key}":"${names.get(id)}"`;
  });
}

const selectAll = (e: CanvasEngine) => e.selectAll();
const turned = (e: CanvasEngine) => {
  e.selectAll();
  e.canvas.getActiveObject()!.set({ angle: 33.3, scaleX: 0.71, scaleY: 1.3 });
  e.commit();
};

/** How the elements are selected before they are copied. */
export const copySelections: [string, (e: CanvasEngine) => void][] = [
  ['every element, just selected', selectAll],
  ['every element, moved as a drag moves them', (e) => {
    e.selectAll();
    const sel = e.canvas.getActiveObject()!;
    sel.set({ left: sel.left + 10.123456789, top: sel.top - 3.3333333 });
    sel.setCoords();
    e.commit();
  }],
  ['every element, nudged', (e) => {
    e.selectAll();
    e.nudge(7, -2);
  }],
  ['every element, turned and scaled', turned],
  ['every element, turned and scaled, then let go and selected again', (e) => {
    turned(e);
    e.canvas.discardActiveObject();
    e.commit();
    e.selectAll();
  }],
  ['every element, moved and not yet committed', (e) => {
    e.selectAll();
    const sel = e.canvas.getActiveObject()!;
    sel.set({ left: sel.left + 30.5, top: sel.top + 5.25 });
    sel.setCoords();
  }],
  ['the arrow and one of its shapes', (e) => {
    const arrow = e.canvas.getObjects().find((o) => o.qpKind === 'arrow')!;
    const shape = e.canvas.getObjects().find((o) => o.qpId === arrow.qpStartBind?.id)!;
    e.canvas.setActiveObject(new ActiveSelection([shape, arrow], { canvas: e.canvas }));
  }],
  ['a hand-drawn shape alone', (e) => {
    e.canvas.setActiveObject(e.canvas.getObjects().find((o) => o.qpSloppy)!);
  }],
];
