// Selection commands: delete, duplicate, select all, group, stacking, align, nudge, mirror,
// and the engine's own copy, cut and paste.
import { ActiveSelection, Group, type FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { addAll, removeAll } from '../library/chunks';
import './largeSelection';
import '../library/largeSets';
import { rebindCopies } from '../geom/copyBindings';
import { alignMoves, sceneBoxToClient } from '../geom/selectionMath';
import { letGoWithTexts, memberTexts } from '../history/groupTexts';
import type { ElementText } from '../history/historyRecords';
import { elementIds } from '../core/ids';
import { makeElements } from '../model/sceneData';
import { copyTexts, pastedCopies, sceneClones, takeSourceTexts } from './sceneCopies';
import type { AlignKind, BBox, FlipDirection, ScreenBounds, ZOrderDirection } from '../core/types';

/** How far right and down duplicated and pasted elements land from their sources, scene units. */
export const PASTE_OFFSET = 16;

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    getSelection(): FabricObject[];
    /** The selected element or the selection of several, as the canvas holds it. */
    activeElement(): FabricObject | undefined;
    /** Lets go of the selection. */
    selectNone(): void;
    deleteSelection(): void;
    duplicateSelection(): Promise<void>;
    selectAll(): void;
    group(): void;
    ungroup(): void;
    zorder(direction: ZOrderDirection): void;
    align(kind: AlignKind): void;
    nudge(dx: number, dy: number): void;
    copy(): Promise<void>;
    cut(): Promise<void>;
    paste(inPlace?: boolean): Promise<void>;
    flipSelection(direction: FlipDirection): void;
    selectionScreenBounds(): ScreenBounds | null;
    /** The texts the clipboard was written from, one for each element, while it holds that text. */
    clipTexts?: { clip: string; texts: ElementText[] };
  }
}

function boxOf(el: FabricObject): BBox {
  el.setCoords();
  const { left, top, width, height } = el.getBoundingRect();
  return { left, top, width, height };
}

function selectElements(engine: CanvasEngine, els: FabricObject[]) {
  if (els.length === 1) engine.canvas.setActiveObject(els[0]);
  else if (els.length > 1) engine.canvas.setActiveObject(new ActiveSelection(els, { canvas: engine.canvas }));
}

/**
 * Runs fn on the selected elements placed in the scene: a multiple selection is dissolved first
 * and made again afterwards, so moves and mirrors act in scene units whatever its transform.
 */
function onSceneMembers(engine: CanvasEngine, fn: (els: FabricObject[]) => void) {
  const active = engine.canvas.getActiveObject();
  if (!(active instanceof ActiveSelection)) {
    const els = engine.getSelection();
    fn(els);
    for (const el of els) el.setCoords();
    return;
  }
  const els = active.getObjects();
  engine.canvas.discardActiveObject();
  fn(els);
  for (const el of els) el.setCoords();
  selectElements(engine, els);
}

function moveBy(el: FabricObject, dx: number, dy: number) {
  if (!dx && !dy) return;
  el.set({ left: (el.left ?? 0) + dx, top: (el.top ?? 0) + dy });
  el.setCoords();
}

function freshIds(els: FabricObject[]) {
  const ids = elementIds(els.length);
  rebindCopies(els, ids);
  els.forEach((el, i) => {
    el.set('qpId', ids[i]);
  });
}

const E = CanvasEngine.prototype;

E.getSelection = function (this: CanvasEngine) {
  const a = this.canvas.getActiveObject();
  if (!a) return [];
  return a instanceof ActiveSelection ? a.getObjects() : [a];
};

E.activeElement = function (this: CanvasEngine) {
  return this.canvas.getActiveObject();
};

E.selectNone = function (this: CanvasEngine) {
  this.canvas.discardActiveObject();
  this.canvas.requestRenderAll();
};

E.deleteSelection = function (this: CanvasEngine) {
  if (this.viewOnly) return;
  const els = this.getSelection();
  this.canvas.discardActiveObject();
  removeAll(this.canvas, els);
  this.normalizeFrameIndices();
  this.canvas.requestRenderAll();
  this.commit();
};

E.duplicateSelection = async function (this: CanvasEngine) {
  if (this.viewOnly) return;
  const els = this.getSelection();
  if (!els.length) return;
  const made = await sceneClones(els);
  const copies = made.copies;
  freshIds(copies);
  for (const c of copies) {
    if (c.qpKind === 'frame') c.set('qpFrameName', 'Copy of ' + (c.qpFrameName || 'Frame'));
    moveBy(c, PASTE_OFFSET, PASTE_OFFSET);
    c.selectable = true;
    c.evented = true;
  }
  this.canvas.discardActiveObject();
  addAll(this.canvas, copies);
  this.normalizeFrameIndices();
  takeSourceTexts(made);
  selectElements(this, copies);
  this.canvas.requestRenderAll();
  this.commit();
};

E.selectAll = function (this: CanvasEngine) {
  const els = this.canvas.getObjects().filter((o) => o.selectable && o.evented && o.visible !== false && !o._isGuide);
  if (!els.length) return;
  // Selecting changes what the elements paint nowhere: the view is not drawn again.
  this.trackedChange(() => {
    this.canvas.discardActiveObject();
    selectElements(this, els);
    this.canvas.requestRenderAll();
  });
  this.emit();
};

E.group = function (this: CanvasEngine) {
  const active = this.canvas.getActiveObject();
  if (!(active instanceof ActiveSelection)) return;
  const members = active.getObjects();
  this.canvas.discardActiveObject();
  removeAll(this.canvas, members);
  const g = new Group(members);
  this.tag(g, 'group');
  this.canvas.add(g);
  this.canvas.setActiveObject(g);
  this.canvas.requestRenderAll();
  this.commit();
};

E.ungroup = function (this: CanvasEngine) {
  const g = this.canvas.getActiveObject();
  if (!(g instanceof Group) || g instanceof ActiveSelection) return;
  const texts = memberTexts(g);
  const held = g.getObjects();
  this.canvas.discardActiveObject();
  const members = g.removeAll();
  letGoWithTexts(members.length === held.length && members.every((m, i) => m === held[i]) ? members : [], texts);
  this.canvas.remove(g);
  for (const m of members) {
    m.setCoords();
    this.canvas.add(m);
  }
  this.canvas.setActiveObject(new ActiveSelection(members, { canvas: this.canvas }));
  this.canvas.requestRenderAll();
  this.commit();
};

E.zorder = function (this: CanvasEngine, direction: ZOrderDirection) {
  for (const el of this.getSelection()) {
    if (direction === 'front') this.canvas.bringObjectToFront(el);
    else if (direction === 'back') this.canvas.sendObjectToBack(el);
    else if (direction === 'forward') this.canvas.bringObjectForward(el);
    else this.canvas.sendObjectBackwards(el);
  }
  this.canvas.requestRenderAll();
  this.commit();
};

E.align = function (this: CanvasEngine, kind: AlignKind) {
  if (this.getSelection().length < 2) return;
  onSceneMembers(this, (els) => {
    const moves = alignMoves(els.map(boxOf), kind);
    els.forEach((el, i) => moveBy(el, moves[i].dx, moves[i].dy));
  });
  this.updateConnectors();
  this.canvas.requestRenderAll();
  this.commit();
};

E.nudge = function (this: CanvasEngine, dx: number, dy: number) {
  if (!this.getSelection().length) return;
  // The selection moves as a whole, as a drag moves it: its members keep their own placements.
  moveBy(this.canvas.getActiveObject()!, dx, dy);
  // A nudge is a move: bound arrow ends follow it as they follow a drag.
  this.updateConnectors();
  this.canvas.requestRenderAll();
  this.commit();
};

E.flipSelection = function (this: CanvasEngine, direction: FlipDirection) {
  if (!this.getSelection().length) return;
  onSceneMembers(this, (els) => {
    for (const el of els) {
      if (direction === 'h') el.set('flipX', !el.flipX);
      else el.set('flipY', !el.flipY);
    }
  });
  this.canvas.requestRenderAll();
  this.commit();
};

E.copy = async function (this: CanvasEngine) {
  const els = this.getSelection();
  if (!els.length) return;
  const texts = copyTexts(await sceneClones(els));
  // The same text as the copies' records written as one list.
  this.clip = `[${texts.map((t) => t.text).join(',')}]`;
  this.clipTexts = { clip: this.clip, texts };
};

E.cut = async function (this: CanvasEngine) {
  await this.copy();
  this.deleteSelection();
};

E.paste = async function (this: CanvasEngine, inPlace?: boolean) {
  if (this.viewOnly) return;
  const here = inPlace ?? this.shiftDown;
  if (!this.clip) return;
  // a picture that no longer loads is left out; an unknown element type fails the whole paste
  const clip = this.clip;
  const els = await makeElements({ objects: JSON.parse(clip) as unknown });
  const kept = this.clipTexts;
  freshIds(els);
  const offset = here ? 0 : PASTE_OFFSET;
  for (const el of els) {
    moveBy(el, offset, offset);
    el.selectable = true;
    el.evented = true;
  }
  this.canvas.discardActiveObject();
  addAll(this.canvas, els);
  // Each made from its copied text, as a duplicate is from its source's.
  if (kept && kept.clip === clip) takeSourceTexts(pastedCopies(els, kept.texts));
  selectElements(this, els);
  this.canvas.requestRenderAll();
  this.commit();
};

E.selectionScreenBounds = function (this: CanvasEngine) {
  const active = this.canvas.getActiveObject();
  if (!active) return null;
  const vpt = this.canvas.viewportTransform;
  const host = this.host.getBoundingClientRect();
  return sceneBoxToClient(boxOf(active), vpt[0], vpt[4], vpt[5], host.left, host.top);
};
