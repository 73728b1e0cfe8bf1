// Drawing a list of elements at the cost of the drawing itself. The canvas layer draws every
// element under two or three saved and restored context states (one for the element, one for
// each of its fill and stroke), and rebuilds its outline call by call on every draw. For the
// plain shapes that make up most scenes (rectangles, ellipses and paths with colour paints, no
// shadow, clip, cache, background or other blending) this draws the same calls with the same
// numbers: the transform is set to the list's own and then multiplied by the element's as the
// layer does, and each paint property is set only when it differs from what the context holds.
// Path outlines come from `Path2D`s kept per element (outlines.ts), traced with the layer's
// calls and numbers, so such a draw is a transform and a paint. Outlines both filled and
// stroked are traced on the context as the layer does: the browser draws the shared edges of
// two paints of one kept outline a shade off. So are rectangles and ellipses, a few calls each. Every other element
// is drawn by the layer's own code, on the context state the list started with.
import { Ellipse, FabricObject, FabricText, IText, Path, Rect } from 'fabric';
// The element drawing patches this stands beside, in place before their steps are noted.
import './sharedDefaults';
import './compactPaths';
import './painting';
import './handDrawnFill';
import './offscreen';
import './textDraw';
import { pathOutline, polygonOutline } from './outlines';

type Inner = FabricObject & {
  _render(ctx: CanvasRenderingContext2D): void;
  _renderFill(ctx: CanvasRenderingContext2D): void;
  _renderStroke(ctx: CanvasRenderingContext2D): void;
  _renderPaintInOrder(ctx: CanvasRenderingContext2D): void;
  _renderBackground(ctx: CanvasRenderingContext2D): void;
  _setOpacity(ctx: CanvasRenderingContext2D): void;
  _drawClipPath(ctx: CanvasRenderingContext2D, ...rest: unknown[]): void;
  _cacheCanvas?: unknown;
};
/** The layer's own listener store. */
const listeners = (o: FabricObject) => (o as unknown as { __eventListeners?: Record<string, unknown[]> }).__eventListeners;

type TextInner = FabricText & {
  _textLines: string[][];
  _forceClearCache?: boolean;
  isEditing?: boolean;
  cursorOffsetCache?: unknown;
  _cacheCanvas?: unknown;
};
/** The layer's own text measures, which its typings keep to itself. */
interface TextMeasures {
  _fontSizeFraction: number;
  _getFontDeclaration(): string;
  _getLeftOffset(): number;
  _getTopOffset(): number;
  _getLineLeftOffset(i: number): number;
  getHeightOfLineImpl(i: number): number;
}
const textSteps = (p: FabricText) => {
  const t = p as unknown as Record<string, unknown>;
  return ['render', '_render', '_setTextStyles', '_renderText', '_renderTextFill', '_renderTextStroke', '_renderTextCommon', '_renderTextLine', '_renderChars', '_renderChar', '_getFontDeclaration', '_renderTextLinesBackground', '_renderTextDecoration', 'renderCursorOrSelection'].map((k) => t[k]);
};

/** The layer's steps that the fast draw stands in for: if any is replaced later, every element takes the layer's way. */
function layerSteps() {
  const o = FabricObject.prototype as Inner;
  return [
    o.render, o.drawObject, o.transform, o._renderFill, o._renderStroke, o._renderPaintInOrder, o._renderBackground,
    o._setOpacity, o._drawClipPath, o.isOnScreen, o.isNotVisible, o.calcTransformMatrix, o.calcOwnMatrix, o.transformMatrixKey,
    (Rect.prototype as Inner)._render, (Ellipse.prototype as Inner)._render, (Path.prototype as Inner)._render,
    (Path.prototype as Inner & { _renderPathCommands: unknown })._renderPathCommands,
    ...textSteps(FabricText.prototype), ...textSteps(IText.prototype),
  ];
}
const known = layerSteps();
const unchanged = () => layerSteps().every((f, i) => f === known[i]);

type Traced = Inner & { _renderPathCommands(ctx: CanvasRenderingContext2D): void };
const K = 0.4477152502;
/** Traces a plain shape's outline on the context as the layer does; null, for the paints that follow. */
function trace(ctx: CanvasRenderingContext2D, o: Inner): null {
  const C = o.constructor;
  if (C === Path) {
    (o as Traced)._renderPathCommands(ctx);
  } else if (C === Rect) {
    const r = o as unknown as Rect;
    const w = r.width;
    const h = r.height;
    const x = -w / 2;
    const y = -h / 2;
    const rx = r.rx ? Math.min(r.rx, w / 2) : 0;
    const ry = r.ry ? Math.min(r.ry, h / 2) : 0;
    const round = rx !== 0 || ry !== 0;
    ctx.beginPath();
    ctx.moveTo(x + rx, y);
    ctx.lineTo(x + w - rx, y);
    if (round) ctx.bezierCurveTo(x + w - K * rx, y, x + w, y + K * ry, x + w, y + ry);
    ctx.lineTo(x + w, y + h - ry);
    if (round) ctx.bezierCurveTo(x + w, y + h - K * ry, x + w - K * rx, y + h, x + w - rx, y + h);
    ctx.lineTo(x + rx, y + h);
    if (round) ctx.bezierCurveTo(x + K * rx, y + h, x, y + h - K * ry, x, y + h - ry);
    ctx.lineTo(x, y + ry);
    if (round) ctx.bezierCurveTo(x, y + K * ry, x + K * rx, y, x + rx, y);
    ctx.closePath();
  } else {
    const e = o as unknown as Ellipse;
    ctx.beginPath();
    ctx.ellipse(0, 0, e.rx, e.ry, 0, 0, Math.PI * 2, false);
  }
  return null;
}

/** A path's kept outline, or null when the outline is traced on the context instead. */
function keptOutline(o: Inner): Path2D | null {
  return o.constructor === Path ? pathOutline(o as unknown as Path) : null;
}

interface Pt { x: number; y: number }
/** The vertices a hand-drawn polygon fills under its strokes, or null when it fills as it stands. */
function fillPolygon(p: Path): Pt[] | null {
  const info = p.qpSloppy;
  return info && info.kind === 'poly' && Array.isArray(info.pts) && info.pts.length >= 3 && paints(p.fill) ? info.pts : null;
}

const paints = (p: unknown): p is string => typeof p === 'string' && p !== '' && p !== 'transparent';
const plainPaint = (p: unknown) => p == null || typeof p === 'string';

/** Whether the element can be drawn here exactly as the layer would draw it. */
function fast(o: Inner): boolean {
  const C = o.constructor;
  if (C !== Rect && C !== Path && C !== Ellipse) return false;
  // A flat ellipse takes the layer's own arc.
  if (C === Ellipse && !((o as unknown as Ellipse).rx > 0 && (o as unknown as Ellipse).ry > 0)) return false;
  if (o.group || o.shadow || o.clipPath || o.backgroundColor || o.strokeUniform || o._cacheCanvas) return false;
  if (o.globalCompositeOperation && o.globalCompositeOperation !== 'source-over') return false;
  if (!plainPaint(o.fill) || !plainPaint(o.stroke)) return false;
  if (Object.prototype.hasOwnProperty.call(o, '_render')) return false;
  const own = listeners(o)?.['before:render'];
  if (own && own.length) return false;
  return !o.shouldCache();
}

/** Whether a text draws as one line of glyphs per text line, in one colour, which is what the fast draw does for it. */
function plainText(o: TextInner, lines: number): boolean {
  const C: unknown = o.constructor;
  if (C !== IText && C !== FabricText) return false;
  if (o.group || o.shadow || o.clipPath || o.backgroundColor || o.path || o.isEditing || o._forceClearCache || o._cacheCanvas) return false;
  if (o.globalCompositeOperation && o.globalCompositeOperation !== 'source-over') return false;
  if (o.textBackgroundColor || o.underline || o.overline || o.linethrough || o.charSpacing !== 0 || o.direction !== 'ltr') return false;
  if (o.textAlign.includes('justify') || !o.isEmptyStyles() || typeof o.fill !== 'string') return false;
  if (paints(o.stroke) && o.strokeWidth !== 0) return false;
  // Long texts leave out their lines outside the surface (textDraw.ts): the layer's way.
  if (lines >= 8 || Object.prototype.hasOwnProperty.call(o, '_render')) return false;
  const own = listeners(o)?.['before:render'];
  if (own && own.length) return false;
  return !o.shouldCache();
}

const originOffset: Record<string, number> = { left: -0.5, top: -0.5, center: 0, bottom: 0.5, right: 0.5 };
const origin = (v: unknown) => (typeof v === 'string' ? originOffset[v] : (v as number) - 0.5);
type Keyed = { ownMatrixCache?: { key: unknown[]; value: number[] } };

/**
 * A top-level element's matrix: the layer's own kept one when its key still holds, checked
 * field by field (the layer builds a new key list on every call), else the layer's own answer.
 */
function matrixOf(o: FabricObject): number[] {
  const c = (o as unknown as Keyed).ownMatrixCache;
  if (c) {
    const k = c.key;
    if (k.length === 14 && k[0] === o.top && k[1] === o.left && k[2] === o.width && k[3] === o.height && k[4] === o.scaleX
      && k[5] === o.scaleY && k[6] === o.angle && k[7] === o.strokeWidth && k[8] === o.skewX && k[9] === o.skewY
      && k[10] === +o.flipX && k[11] === +o.flipY && k[12] === origin(o.originX) && k[13] === origin(o.originY)) return c.value;
  }
  return o.calcTransformMatrix();
}

/** The paint state the context holds, as far as the fast draw has set it. */
interface Held {
  alpha: number; fill: string; stroke: string; width: number; cap: string; join: string; miter: number;
  dashOffset: number; dash: number[] | null; font: string; baseline: string; ltr: boolean;
}
const unknown = (): Held => ({ alpha: NaN, fill: '', stroke: '', width: NaN, cap: '', join: '', miter: NaN, dashOffset: NaN, dash: null, font: '', baseline: '', ltr: false });
const sameDash = (a: number[] | null, b: number[]) => !!a && a.length === b.length && a.every((x, i) => x === b[i]);
const noDash: number[] = [];

/** A plain text's lines, each one call, with the numbers and in the state the layer's own text drawing uses. */
function paintText(ctx: CanvasRenderingContext2D, held: Held, text: TextInner, direction: CanvasDirection, surface: HTMLCanvasElement) {
  const t = text as unknown as TextMeasures;
  if (held.baseline !== 'alphabetic') ctx.textBaseline = held.baseline = 'alphabetic';
  const font = t._getFontDeclaration();
  if (held.font !== font) ctx.font = held.font = font;
  const fill = text.fill as string;
  if (!fill) return;
  // The layer gives the surface and the context the text's direction whenever the context's own differs.
  if (direction !== 'ltr' && !held.ltr) {
    if (surface.getAttribute('dir') !== 'ltr') surface.setAttribute('dir', 'ltr');
    ctx.direction = 'ltr';
    ctx.textAlign = 'left';
    held.ltr = true;
  }
  if (held.fill !== fill) ctx.fillStyle = held.fill = fill;
  const left = t._getLeftOffset();
  const top = t._getTopOffset();
  const lines = text._textLines;
  let lineHeights = 0;
  for (let i = 0; i < lines.length; i++) {
    const x = left + t._getLineLeftOffset(i);
    let y = top + lineHeights + t.getHeightOfLineImpl(i);
    y -= t.getHeightOfLineImpl(i) * t._fontSizeFraction;
    ctx.fillText(lines[i].join(''), x, y);
    lineHeights += text.getHeightOfLine(i);
  }
}

/**
 * Keeps two paints of one outline apart as the layer's own state restore between them does:
 * the browser draws a fill followed at once by a stroke of the same outline with edges a shade
 * off from the same two drawn apart.
 */
function apart(ctx: CanvasRenderingContext2D) {
  ctx.save();
  ctx.restore();
}

/** Fills `outline`, or the context's own path when it is null. */
function fillNow(ctx: CanvasRenderingContext2D, held: Held, fill: string, rule: string, outline: Path2D | null) {
  if (held.fill !== fill) ctx.fillStyle = held.fill = fill;
  const evenOdd = rule === 'evenodd';
  if (outline) {
    if (evenOdd) ctx.fill(outline, 'evenodd');
    else ctx.fill(outline);
  } else if (evenOdd) ctx.fill('evenodd');
  else ctx.fill();
}

/** Strokes `outline`, or the context's own path when it is null. */
function strokeNow(ctx: CanvasRenderingContext2D, held: Held, o: FabricObject, stroke: string, outline: Path2D | null) {
  const dash = o.strokeDashArray && o.strokeDashArray.length ? o.strokeDashArray : noDash;
  if (!sameDash(held.dash, dash)) {
    ctx.setLineDash(dash);
    held.dash = dash.slice();
  }
  if (held.width !== o.strokeWidth) ctx.lineWidth = held.width = o.strokeWidth;
  if (held.cap !== o.strokeLineCap) ctx.lineCap = held.cap = o.strokeLineCap;
  if (held.dashOffset !== o.strokeDashOffset) ctx.lineDashOffset = held.dashOffset = o.strokeDashOffset;
  if (held.join !== o.strokeLineJoin) ctx.lineJoin = held.join = o.strokeLineJoin;
  if (held.miter !== o.strokeMiterLimit) ctx.miterLimit = held.miter = o.strokeMiterLimit;
  if (held.stroke !== stroke) ctx.strokeStyle = held.stroke = stroke;
  if (outline) ctx.stroke(outline);
  else ctx.stroke();
}

/**
 * Draws the elements `from` up to `to` on `ctx` as each one's own `render` would, bottom
 * first. The context's state is the same afterwards as before.
 */
export function paintElements(ctx: CanvasRenderingContext2D, objects: readonly FabricObject[], from = 0, to = objects.length) {
  if (!unchanged()) {
    for (let i = from; i < to; i++) objects[i].render(ctx);
    return;
  }
  ctx.save();
  const { a: b0, b: b1, c: b2, d: b3, e: b4, f: b5 } = ctx.getTransform();
  const alpha = ctx.globalAlpha;
  let held = unknown();
  // Whether the context has left the state the list started with.
  let moved = false;
  const direction = ctx.direction;
  const surface = ctx.canvas as HTMLCanvasElement;
  const element = typeof surface.setAttribute === 'function';
  /** The element's transform on the list's, and its opacity on the list's, as the layer sets them. */
  const place = (o: FabricObject) => {
    const m = matrixOf(o);
    ctx.setTransform(b0, b1, b2, b3, b4, b5);
    ctx.transform(m[0], m[1], m[2], m[3], m[4], m[5]);
    const a = alpha * o.opacity;
    if (held.alpha !== a) ctx.globalAlpha = held.alpha = a;
  };
  let kept: Path2D | null;
  for (let i = from; i < to; i++) {
    const el = objects[i];
    const o = el as Inner;
    const t = el as unknown as TextInner;
    if (element && t._textLines && plainText(t, t._textLines.length)) {
      if (!t.visible) continue;
      if (t.canvas && t.canvas.skipOffscreen && !t.isOnScreen()) continue;
      if (t.isNotVisible()) continue;
      moved = true;
      place(t);
      paintText(ctx, held, t, direction, surface);
      t.dirty = false;
      if ((t.constructor as unknown) === IText) t.cursorOffsetCache = {};
      continue;
    }
    if (!fast(o)) {
      if (moved) {
        ctx.restore();
        ctx.save();
        held = unknown();
        moved = false;
      }
      o.render(ctx);
      continue;
    }
    if (o.isNotVisible()) continue;
    if (o.canvas && o.canvas.skipOffscreen && !o.isOnScreen()) continue;
    moved = true;
    place(o);
    const fill = paints(o.fill) ? o.fill : null;
    const stroke = paints(o.stroke) && o.strokeWidth !== 0 ? o.stroke : null;
    const C = o.constructor;
    if (C === Path) {
      const p = o as unknown as Path;
      const pts = fillPolygon(p);
      if (pts) {
        // A hand-drawn polygon fills the polygon of its vertices, then strokes its outline.
        fillNow(ctx, held, fill!, o.fillRule, polygonOutline(p, pts));
        apart(ctx);
        if (stroke) strokeNow(ctx, held, o, stroke, pathOutline(p) ?? trace(ctx, o));
        o.dirty = false;
        continue;
      }
    }
    // A fill and a stroke of one outline: the browser draws their shared edges a shade off
    // when both come from a kept outline, so that outline is traced on the context.
    const outline = (fill && stroke) || !(kept = keptOutline(o)) ? trace(ctx, o) : kept;
    if (o.paintFirst === 'stroke') {
      if (stroke) strokeNow(ctx, held, o, stroke, outline);
      if (fill && stroke) apart(ctx);
      if (fill) fillNow(ctx, held, fill, o.fillRule, outline);
    } else {
      if (fill) fillNow(ctx, held, fill, o.fillRule, outline);
      if (fill && stroke) apart(ctx);
      if (stroke) strokeNow(ctx, held, o, stroke, outline);
    }
    o.dirty = false;
  }
  ctx.restore();
}
