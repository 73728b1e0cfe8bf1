// Engine core: change listeners, tools and modes, style, and the element operations every tool uses.
import { ActiveSelection, FabricText, IText, Rect, type FabricObject } from 'fabric';
import { CanvasEngine } from './CanvasEngine';
import { elementId } from './ids';
import { sceneLayer } from '../render/sceneLayer';
import { restyleKept, type StyleKey } from '../history/styleRecords';
import { fontStacks } from './tables';
import type { ChangeListener, CursorName, ElementKind, Style, ToolId } from './types';

/** Options shared by every replacement element (`cloneCommon`). */
export interface CommonOptions {
  left: number;
  top: number;
  originX: 'left';
  originY: 'top';
  stroke: FabricObject['stroke'];
  strokeWidth: number;
  /** None (undefined) where a solid line style was applied, null where no style gave a pattern. */
  strokeDashArray: number[] | null | undefined;
  fill: FabricObject['fill'];
  opacity: number;
  angle: number;
  perPixelTargetFind: true;
  strokeLineJoin: 'round';
  objectCaching: false;
}

declare module './CanvasEngine' {
  interface CanvasEngine {
    on(listener: ChangeListener): () => void;
    emit(): void;
    setTool(tool: ToolId): void;
    setViewOnly(flag: boolean): void;
    setStyle(partial: Partial<Style>): void;
    applyStyleToSelection(partial: Partial<Style>): void;
    tag(element: FabricObject, kind: ElementKind): void;
    finalize(element: FabricObject, kind: ElementKind): void;
    replaceObject(oldElement: FabricObject, newElement: FabricObject): void;
    trackedChange<T>(change: () => T): T;
    cloneCommon(element: FabricObject): CommonOptions;
    /**
     * Interrupts the tool's gesture: its preview goes, a grabbed or dragged element goes back,
     * nothing is committed; a text's editing ends. A pan or a pinch goes on.
     */
    cancelTransient(): void;
    dispose(): void;
    /** Replacements waiting to be put in place together (see `replacingTogether`). */
    waitingReplacements?: [FabricObject, FabricObject][];
  }
}

const P = CanvasEngine.prototype;

P.on = function (this: CanvasEngine, listener: ChangeListener) {
  this.listeners.add(listener);
  return () => {
    this.listeners.delete(listener);
  };
};

P.emit = function (this: CanvasEngine) {
  for (const listener of [...this.listeners]) listener();
};

function cursorFor(tool: ToolId): CursorName {
  if (tool === 'select') return 'default';
  return tool === 'text' ? 'text' : 'crosshair';
}

P.setTool = function (this: CanvasEngine, tool: ToolId) {
  if (this.viewOnly) return;
  // What a change of tool drops (a shape half drawn, the selection) is drawn again where it was.
  this.trackedChange(() => pickTool(this, tool));
  this.emit();
};

function pickTool(engine: CanvasEngine, tool: ToolId) {
  engine.cancelTransient();
  engine.tool = tool;
  const selectable = tool === 'select';
  const evented = selectable || tool === 'eraser';
  const canvas = engine.canvas;
  canvas.selection = selectable;
  for (const o of canvas.getObjects()) {
    if (o._isGuide) continue;
    o.selectable = selectable;
    o.evented = evented;
  }
  canvas.defaultCursor = cursorFor(tool);
  if (!selectable) canvas.discardActiveObject();
  canvas.requestRenderAll();
}

P.setViewOnly = function (this: CanvasEngine, flag: boolean) {
  this.viewOnly = flag;
  this.canvas.selection = !flag && this.tool === 'select';
  this.canvas.discardActiveObject();
  for (const o of this.canvas.getObjects()) {
    o.selectable = false;
    o.evented = false;
  }
  this.canvas.defaultCursor = flag ? 'grab' : 'default';
  this.canvas.requestRenderAll();
  this.emit();
};

P.setStyle = function (this: CanvasEngine, partial: Partial<Style>) {
  Object.assign(this.style, partial);
  this.trackedChange(() => this.applyStyleToSelection(partial));
  if (typeof partial.stroke === 'string' && partial.stroke.startsWith('#')) this.onColorUsed?.(partial.stroke);
  if (typeof partial.fill === 'string' && partial.fill.startsWith('#')) this.onColorUsed?.(partial.fill);
  this.emit();
};

const isText = (o: FabricObject) => o instanceof FabricText || o.qpKind === 'text';

P.applyStyleToSelection = function (this: CanvasEngine, partial: Partial<Style>) {
  const selected = this.getSelection();
  if (!selected.length) return;

  if (partial.sloppiness !== undefined) {
    const level = partial.sloppiness;
    this.canvas.discardActiveObject();
    replacingTogether(this, () => {
      for (const el of selected) this.reSloppy(el, level);
    });
    // An element made anew in another's place carries its id. Looked up in one pass: at ten
    // thousand elements a search of the stack for each costs seconds.
    const stack = this.canvas.getObjects();
    const at = new Map(stack.map((o, i) => [o, i]));
    const byId = new Map<string, FabricObject>();
    for (const o of stack) if (o.qpId !== undefined && !byId.has(o.qpId)) byId.set(o.qpId, o);
    const results = selected.map((el) => (at.has(el) || el.qpId === undefined ? el : byId.get(el.qpId) ?? el));
    const present = [...new Set(results)].filter((o) => at.has(o));
    present.sort((a, b) => at.get(a)! - at.get(b)!);
    for (const o of present) {
      o.selectable = true;
      o.evented = true;
    }
    if (present.length === 1) this.canvas.setActiveObject(present[0]);
    else if (present.length > 1) this.canvas.setActiveObject(new ActiveSelection(present, { canvas: this.canvas }));
    this.canvas.requestRenderAll();
    this.commit();
    return;
  }

  const restyle = () => restyleEach(this, selected, partial);
  const keys = plainStyleKeys(partial);
  if (keys) {
    // Arrows restyled are made again, with texts of their own.
    const kept = remakesArrows(partial) ? selected.filter((el) => el.qpKind !== 'arrow') : selected;
    restyleKept(kept, keys, restyle, () => {
      const fill = this.resolveFill();
      return typeof fill === 'string' ? undefined : JSON.stringify(fill.toObject());
    });
  } else restyle();
  // A new width or size changes the members' boxes: the selection box follows them.
  const active = this.canvas.getActiveObject();
  if (active instanceof ActiveSelection && Object.keys(partial).some((k) => !keepsBoxes.has(k))) active.triggerLayout();
  this.canvas.requestRenderAll();
  this.commit();
};

/** Style values that change no element's box. */
const keepsBoxes = new Set(['stroke', 'fill', 'fillHatch', 'opacity', 'lineStyle']);

/** The record values a restyle by `partial` writes, when it writes nothing but such plain values. */
function plainStyleKeys(partial: Partial<Style>): StyleKey[] | null {
  const keys = new Set<StyleKey>();
  for (const [k, v] of Object.entries(partial)) {
    if (v === undefined) continue;
    const written = writtenKeys[k];
    if (!written) return null;
    for (const w of written) keys.add(w);
  }
  return [...keys];
}

const writtenKeys: Record<string, readonly StyleKey[]> = {
  // A text's and a pencil stroke's colour is their fill.
  stroke: ['stroke', 'fill'],
  fill: ['fill'],
  fillHatch: ['fill'],
  strokeWidth: ['strokeWidth'],
  opacity: ['opacity'],
  lineStyle: ['strokeDashArray'],
};

/** Whether a restyle by `partial` makes the arrows it reaches again. */
const remakesArrows = (partial: Partial<Style>) => partial.stroke !== undefined || partial.strokeWidth !== undefined || partial.lineStyle !== undefined;

function restyleEach(engine: CanvasEngine, selected: FabricObject[], partial: Partial<Style>) {
  const has = (k: keyof Style) => partial[k] !== undefined;
  const arrows = remakesArrows(partial);
  for (const el of selected) {
    const arrow = el.qpKind === 'arrow';
    if (arrow && arrows) engine.restyleArrow(el, partial);
    if (!arrow) {
      if (typeof partial.stroke === 'string' && partial.stroke !== '') {
        el.set('stroke', partial.stroke);
        if (isText(el) || el.qpKind === 'pencil') el.set('fill', partial.stroke);
      }
      if ((has('fill') || has('fillHatch')) && !(el instanceof IText)) el.set('fill', engine.resolveFill());
      if (has('strokeWidth')) el.set('strokeWidth', partial.strokeWidth);
    }
    if (has('opacity')) el.set('opacity', partial.opacity);
    if (!arrow && has('cornerRadius')) {
      const r = partial.cornerRadius as number;
      if (el instanceof Rect) el.set({ rx: r, ry: r });
      else if (el.qpRoundedPoly && el.qpPoly) engine.rebuildPolyCorners(el, r);
    }
    if (el instanceof FabricText) {
      if (has('fontSize')) el.set('fontSize', partial.fontSize);
      if (has('font')) el.set('fontFamily', fontStacks[partial.font as keyof typeof fontStacks]);
    }
    if (!arrow && has('lineStyle')) el.set('strokeDashArray', engine.dash());
    el.setCoords();
  }
}

P.tag = function (this: CanvasEngine, element: FabricObject, kind: ElementKind) {
  element.set({ qpId: elementId(), qpKind: kind });
};

P.finalize = function (this: CanvasEngine, element: FabricObject, kind: ElementKind) {
  this.tag(element, kind);
  element.set('opacity', this.style.opacity);
  this.canvas.add(element);
  this.canvas.requestRenderAll();
  this.commit();
};

/** Runs a change of elements whose render requests redraw only where it changed the scene. */
P.trackedChange = function <T>(this: CanvasEngine, change: () => T): T {
  const layer = sceneLayer(this.canvas);
  return layer ? layer.tracked(change) : change();
};

/**
 * Runs `change`, and puts the replacements it makes while nothing is selected in place once it
 * ends, in one pass over the stack: each one's search and moves of the stack would cost a pass
 * per element, seconds for tens of thousands.
 */
function replacingTogether(engine: CanvasEngine, change: () => void) {
  const pairs: [FabricObject, FabricObject][] = [];
  engine.waitingReplacements = pairs;
  try {
    change();
  } finally {
    engine.waitingReplacements = undefined;
    putInPlace(engine, pairs);
  }
}

type Stack = { _objects: FabricObject[]; _onObjectRemoved(o: FabricObject): void; _onObjectAdded(o: FabricObject): void };

/** Each new element where its old one is in the stack, or on top where that is not there, as one replacement after another would. */
function putInPlace(engine: CanvasEngine, pairs: readonly [FabricObject, FabricObject][]) {
  if (!pairs.length) return;
  const canvas = engine.canvas;
  const stack = canvas as unknown as Stack;
  const objects = stack._objects;
  const at = new Map(objects.map((o, i) => [o, i]));
  for (const [oldElement, newElement] of pairs) {
    carryOver(oldElement, newElement);
    const index = at.get(oldElement);
    at.delete(oldElement);
    if (index === undefined) {
      objects.push(newElement);
      stack._onObjectAdded(newElement);
      continue;
    }
    objects[index] = newElement;
    stack._onObjectRemoved(oldElement);
    stack._onObjectAdded(newElement);
  }
  if (canvas.renderOnAddRemove) canvas.requestRenderAll();
}

/** What a replacement takes of the element it replaces. */
function carryOver(oldElement: FabricObject, newElement: FabricObject) {
  newElement.set('qpId', oldElement.qpId);
  newElement.selectable = oldElement.selectable;
  newElement.evented = oldElement.evented;
}

/**
 * A move in progress goes on with the replacement of the element it moves. The canvas ends its
 * move or scale of an element taken off it, and ending it reports the move as finished once
 * more, in the middle of the replacement: a replacement made as a move ends (an arrow made again
 * on release) would be committed as a scene without the element. A grab under a drawing tool
 * would go on moving the element no longer shown.
 */
function handOverMove(engine: CanvasEngine, oldElement: FabricObject, newElement: FabricObject) {
  const t = (engine.canvas as unknown as { _currentTransform?: { target?: FabricObject } | null })._currentTransform;
  if (t && t.target === oldElement) t.target = newElement;
  const g = engine.gesture;
  if (g.kind === 'grab' && g.element === oldElement) g.element = newElement;
}

P.replaceObject = function (this: CanvasEngine, oldElement: FabricObject, newElement: FabricObject) {
  const later = this.waitingReplacements;
  if (later && !this.canvas.getActiveObject()) {
    later.push([oldElement, newElement]);
    return;
  }
  carryOver(oldElement, newElement);
  handOverMove(this, oldElement, newElement);
  const index = this.canvas.getObjects().indexOf(oldElement);
  const active = this.canvas.getActiveObject();
  const wasActive = active === oldElement;
  // The canvas leaves a removed member inside the multiple selection, still drawn with it:
  // take it out first (its scene placement comes back) and put the replacement in its place.
  const selection = active instanceof ActiveSelection && active.getObjects().includes(oldElement) ? active : null;
  const slot = selection ? selection.getObjects().indexOf(oldElement) : -1;
  if (selection) selection.remove(oldElement);
  this.canvas.remove(oldElement);
  this.canvas.add(newElement);
  if (index >= 0) this.canvas.moveObjectTo(newElement, index);
  if (wasActive) this.canvas.setActiveObject(newElement);
  if (selection) {
    selection.insertAt(slot, newElement);
    selection.setCoords();
  }
};

P.cloneCommon = function (this: CanvasEngine, element: FabricObject): CommonOptions {
  const box = element.getBoundingRect();
  return {
    left: box.left,
    top: box.top,
    originX: 'left',
    originY: 'top',
    stroke: element.stroke,
    strokeWidth: element.strokeWidth,
    strokeDashArray: element.strokeDashArray ? [...element.strokeDashArray] : element.strokeDashArray,
    fill: element.fill,
    opacity: element.opacity,
    angle: element.angle,
    perPixelTargetFind: true,
    strokeLineJoin: 'round',
    objectCaching: false,
  };
};

P.cancelTransient = function (this: CanvasEngine) {
  this.interruptToolGesture();
  const active = this.canvas.getActiveObject();
  if (active instanceof IText && active.isEditing) active.exitEditing();
};

P.dispose = function (this: CanvasEngine) {
  this.listenerAbort.abort();
  // A second request while the first waits for a pending frame cancels the first: nothing to report.
  this.canvas.dispose().catch(() => undefined);
};
