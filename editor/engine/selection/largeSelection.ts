// A multiple selection of many elements, as the canvas layer handles it, costs a pass over its
// members in every frame it is held: each member's border is drawn under a saved and restored
// context, and every change of the view sets each member's corners again although they lie in
// scene units. Ten thousand members made every frame of a pan 150-250 ms. These replacements
// draw the same pixels and keep the same corners for a fraction of that.
import { ActiveSelection, Canvas, FabricObject, Group, StaticCanvas, util, type TMat2D } from 'fabric';
import { replaceMember } from '../library/patch';

/** Below this many members, the library's own steps are as quick. */
const FEW = 64;

type Override = Record<string, unknown>;
type ControlsDrawer = {
  _renderControls(ctx: CanvasRenderingContext2D, styleOverride?: Override, childrenOverride?: Override): void;
};
type BorderParts = {
  drawBorders: unknown;
  _drawBorders: unknown;
  strokeBorders: unknown;
  isStrokeAccountedForInDimensions(): boolean;
};

const elementProto = FabricObject.prototype as unknown as ControlsDrawer & BorderParts;
const plainMemberControls = elementProto._renderControls;
const plainDrawBorders = elementProto.drawBorders;
const plainBorders = elementProto._drawBorders;
const plainStrokeBorders = elementProto.strokeBorders;

/** Whether the member draws its border in the selection as the element class does. */
function drawsPlainBorder(o: FabricObject): boolean {
  const m = o as unknown as ControlsDrawer & BorderParts;
  return m._renderControls === plainMemberControls && m.drawBorders === plainDrawBorders
    && m._drawBorders === plainBorders && m.strokeBorders === plainStrokeBorders;
}

/** What the library's member drawing leaves to the context around it. */
interface Outer { lineWidth: number; strokeStyle: string | CanvasGradient | CanvasPattern; dash: number[] }

/** Numbers kept per member in a border plan. */
const STRIDE = 5;

/**
 * Where the members' borders lie, in the form the drawing needs: for each member, its own
 * transform's translation, and the border's turn and size (without line width and padding) at
 * the view's and the selection's scale and turn. It holds while no member is written and the
 * view and the selection keep their scale and turn: a pan or a drag of the selection changes
 * the translations alone, worked out each frame as the library does.
 */
interface BorderPlan {
  members: readonly FabricObject[];
  writes: number;
  /** The view's and the selection's scale and turn it was made at. */
  linear: readonly number[];
  values: Float64Array;
}

/**
 * Counts writes of the members of multiple selections and of what group an element is in (a
 * selection's own transform a plan checks itself). Other elements' writes, the snap guides'
 * made afresh on every move among them, leave the members' borders as they are.
 */
let writes = 0;
export function noteMemberWrite(el: FabricObject, key: string) {
  if (key === 'group' || key === 'parent' || el.group instanceof ActiveSelection || el.parent instanceof ActiveSelection) writes++;
}

const linearOf = (vpt: TMat2D, sel: TMat2D) => [vpt[0], vpt[1], vpt[2], vpt[3], sel[0], sel[1], sel[2], sel[3]];

const plans = new WeakMap<ActiveSelection, BorderPlan>();

function borderPlan(selection: ActiveSelection, members: readonly FabricObject[], vpt: TMat2D, sel: TMat2D): BorderPlan {
  const linear = linearOf(vpt, sel);
  const p = plans.get(selection);
  if (p && p.members === members && p.writes === writes && p.values.length === members.length * STRIDE
    && p.linear.every((x, i) => x === linear[i])) return p;
  const values = new Float64Array(members.length * STRIDE);
  members.forEach((o, i) => {
    if (!drawsPlainBorder(o)) return;
    const m = o.calcTransformMatrix();
    const own = o.calcOwnMatrix();
    const placed = util.qrDecompose(util.multiplyTransformMatrices(o.getViewportTransform(), m));
    const bbox = util.sizeAfterTransform(o.width, o.height, util.calcDimensionsMatrix(placed));
    let sx = 0;
    let sy = 0;
    if (!(o as unknown as BorderParts).isStrokeAccountedForInDimensions()) {
      const zoom = o.canvas ? o.canvas.getZoom() : 1;
      sx = (o.strokeUniform ? zoom : placed.scaleX) * o.strokeWidth;
      sy = (o.strokeUniform ? zoom : placed.scaleY) * o.strokeWidth;
    }
    const k = i * STRIDE;
    values[k] = own[4];
    values[k + 1] = own[5];
    values[k + 2] = util.degreesToRadians(o.flipX ? placed.angle - 180 : placed.angle);
    values[k + 3] = bbox.x + sx;
    values[k + 4] = bbox.y + sy;
  });
  const next = { members, writes, linear, values };
  plans.set(selection, next);
  return next;
}

/**
 * Draws the borders of the selection's members as each member's own drawing does, in order, but
 * with the context's state carried from one member to the next instead of saved and restored
 * around each: every value a member sets is set back to the outer one first, so a value the
 * context refuses leaves what the library's drawing would leave. The context's calls and their
 * arguments are the library's, so the pixels are too.
 */
function drawMemberBorders(ctx: CanvasRenderingContext2D, selection: ActiveSelection, members: readonly FabricObject[], memberOptions: Override) {
  const vpt = selection.getViewportTransform();
  const sel = selection.calcTransformMatrix();
  const { values } = borderPlan(selection, members, vpt, sel);
  const [v0, v1, v2, v3, v4, v5] = vpt;
  const [s0, s1, s2, s3, s4, s5] = sel;
  const t = ctx.getTransform();
  const [b0, b1, b2, b3, b4, b5] = [t.a, t.b, t.c, t.d, t.e, t.f];
  const outer: Outer = { lineWidth: ctx.lineWidth, strokeStyle: ctx.strokeStyle, dash: ctx.getLineDash() };
  let lineWidth: unknown = outer.lineWidth;
  let color: unknown = undefined;
  let dash: number[] | null = null;
  const reset = () => {
    ctx.setTransform(b0, b1, b2, b3, b4, b5);
    if (dash) ctx.setLineDash(outer.dash);
    ctx.lineWidth = outer.lineWidth;
    ctx.strokeStyle = outer.strokeStyle;
    lineWidth = outer.lineWidth;
    color = undefined;
    dash = null;
  };
  ctx.save();
  try {
    for (let i = 0; i < members.length; i++) {
      const o = members[i];
      if (!drawsPlainBorder(o)) {
        reset();
        (o as unknown as ControlsDrawer)._renderControls(ctx, memberOptions);
        continue;
      }
      if (!o.hasBorders) continue;
      const k = i * STRIDE;
      const ox = values[k];
      const oy = values[k + 1];
      // The member's scene translation, then its place in the view, as the library multiplies them.
      const mx = s0 * ox + s2 * oy + s4;
      const my = s1 * ox + s3 * oy + s5;
      const bsf = o.borderScaleFactor;
      const w = values[k + 3] + bsf + o.padding * 2;
      const h = values[k + 4] + bsf + o.padding * 2;
      ctx.setTransform(b0, b1, b2, b3, b4, b5);
      ctx.translate(v0 * mx + v2 * my + v4 || 0, v1 * mx + v3 * my + v5 || 0);
      if (bsf !== lineWidth) {
        ctx.lineWidth = outer.lineWidth;
        ctx.lineWidth = bsf;
        lineWidth = bsf;
      }
      ctx.rotate(values[k + 2]);
      if (o.borderColor !== color) {
        ctx.strokeStyle = outer.strokeStyle;
        ctx.strokeStyle = o.borderColor;
        color = o.borderColor;
      }
      const own = o.borderDashArray;
      const dashed = own && own.length ? own : null;
      if (dashed !== dash) {
        ctx.setLineDash(dashed ?? outer.dash);
        dash = dashed;
      }
      ctx.strokeRect(-w / 2, -h / 2, w, h);
    }
  } finally {
    ctx.restore();
  }
}

type SelectionControls = ActiveSelection & ControlsDrawer & { isMoving?: boolean };
const selectionProto = ActiveSelection.prototype as unknown as SelectionControls;
/** The library's own drawing of a multiple selection's borders and handles, which the tests compare with. */
export const librarySelectionControls = selectionProto._renderControls;
const plainSelectionControls = librarySelectionControls;
const ownControls = (Object.getPrototypeOf(ActiveSelection.prototype) as ControlsDrawer)._renderControls;
const selectionControls = function (this: SelectionControls, ctx: CanvasRenderingContext2D, styleOverride?: Override, childrenOverride?: Override) {
  const members = this._objects;
  if (members.length < FEW || childrenOverride) return plainSelectionControls.call(this, ctx, styleOverride, childrenOverride);
  ctx.save();
  ctx.globalAlpha = this.isMoving ? this.borderOpacityWhenMoving : 1;
  drawMemberBorders(ctx, this, members, { hasControls: false, forActiveSelection: true });
  ownControls.call(this, ctx, styleOverride);
  ctx.restore();
};

// A change of the view leaves every corner in scene units as it was; only the handles' screen
// places change, and those are computed when asked for (see painting.ts). The selection's own
// corners are set as before, its members' are not.
type ViewSetter = { setViewportTransform(vpt: TMat2D): void };
const staticSetViewport = (StaticCanvas.prototype as unknown as ViewSetter).setViewportTransform;
const groupParent = Object.getPrototypeOf(Group.prototype) as FabricObject;
const canvasProto = Canvas.prototype as unknown as ViewSetter;
const plainSetViewport = canvasProto.setViewportTransform;
const setViewport = function (this: Canvas, vpt: TMat2D) {
  const active = this.getActiveObject();
  if (!(active instanceof ActiveSelection) || active.size() < FEW) return plainSetViewport.call(this, vpt);
  staticSetViewport.call(this, vpt);
  groupParent.setCoords.call(active);
};

// A drag moves the selection alone: its members' corners lie in its plane and stay as they are.
// Its own corners are set on every move, the members' once the move ends, when the canvas sets
// the corners of whatever it transformed.
type Transform = { action?: string; target: FabricObject };
type TransformStep = { _performTransformAction(e: Event, transform: Transform, pointer: unknown): void };
const transformProto = Canvas.prototype as unknown as TransformStep;
const plainTransformAction = transformProto._performTransformAction;
declare module 'fabric' {
  interface Canvas {
    /** The large selection its transform step is moving now. */
    draggedSelection?: ActiveSelection | null;
  }
}
const transformAction = function (this: Canvas, e: Event, transform: Transform, pointer: unknown) {
  const t = transform.target;
  if (transform.action !== 'drag' || !(t instanceof ActiveSelection) || t.size() < FEW) return plainTransformAction.call(this, e, transform, pointer);
  const was = this.draggedSelection;
  this.draggedSelection = t;
  try {
    return plainTransformAction.call(this, e, transform, pointer);
  } finally {
    this.draggedSelection = was;
  }
};
// Read when installed: the handles' positions of every element are changed before (see painting.ts).
let plainSelectionCoords: () => void;
const selectionCoords = function (this: SelectionControls) {
  if (this === (this.canvas as Canvas | undefined)?.draggedSelection) groupParent.setCoords.call(this);
  else plainSelectionCoords.call(this);
};

export function handleLargeSelections() {
  replaceMember('ActiveSelection.prototype', selectionProto, '_renderControls', () => selectionControls);
  replaceMember('Canvas.prototype', canvasProto, 'setViewportTransform', () => setViewport);
  replaceMember('Canvas.prototype', transformProto, '_performTransformAction', () => transformAction);
  replaceMember('ActiveSelection.prototype', selectionProto, 'setCoords', (plain) => {
    plainSelectionCoords = plain;
    return selectionCoords;
  });
}
