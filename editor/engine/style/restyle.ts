// Style: the style new elements take, and restyling the selection with it.
import { ActiveSelection, FabricText, IText, Rect, type FabricObject } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { replacingTogether } from '../core/replacement';
import { restyleKept, type StyleKey } from '../history/styleRecords';
import { fontStacks } from '../core/tables';
import type { Style } from '../core/types';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    setStyle(partial: Partial<Style>): void;
    applyStyleToSelection(partial: Partial<Style>): void;
  }
}

const P = CanvasEngine.prototype;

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
