// Drawing a list of elements at the cost of the drawing itself. The canvas layer draws every
// element under two or three saved and restored context states (one for the element, one for
// each of its fill and stroke), and rebuilds its outline call by call on every draw. For the
// plain shapes that make up most scenes (rectangles, ellipses and paths with colour paints, no
// shadow, clip, cache, background or other blending) this draws the same calls with the same
// numbers: the transform is set to the list's own and then multiplied by the element's as the
// layer does, and each paint property is set only when it differs from what the context holds.
// Each plain element becomes a draw record (drawRecords.ts), which a worker can paint too; on the
// page, path outlines come from `Path2D`s kept per element (outlines.ts), so such a draw is a
// transform and a paint. Every other element is drawn by the layer's own code, on the context
// state the list started with.
import { ActiveSelection, Ellipse, FabricObject, FabricText, IText, Path, Rect } from 'fabric';
import { packedCommands } from '../model/compactPaths';
import { RecordPainter, type DrawRecord, type EllipseRecord, type KeptOutlines, type Outline, type PathRecord, type RectRecord, type TextRecord } from './drawRecords';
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
let known: unknown[] | null = null;
/** Notes the layer's steps as this draw stands in for them: called once the program's changes to the layer are in place. */
export function noteLayerSteps() {
  known = layerSteps();
}
const unchanged = () => known !== null && layerSteps().every((f, i) => f === known![i]);

interface Pt { x: number; y: number }
/** The vertices a hand-drawn polygon fills under its strokes, or null when it fills as it stands. */
function fillPolygon(p: Path): Pt[] | null {
  const info = p.qpSloppy;
  return info && info.kind === 'poly' && Array.isArray(info.pts) && info.pts.length >= 3 && paints(p.fill) ? info.pts : null;
}

const paints = (p: unknown): p is string => typeof p === 'string' && p !== '' && p !== 'transparent';
const plainPaint = (p: unknown) => p == null || typeof p === 'string';

/**
 * Whether the element is a member of a multiple selection: it stays in the canvas's own list,
 * drawn there with the selection's transform and opacity. Members of a group are drawn by it.
 */
const selected = (o: FabricObject) => o.group instanceof ActiveSelection;

/** Whether the element can be drawn here exactly as the layer would draw it. */
function fast(o: Inner): boolean {
  const C = o.constructor;
  if (C !== Rect && C !== Path && C !== Ellipse) return false;
  // A flat ellipse takes the layer's own arc.
  if (C === Ellipse && !((o as unknown as Ellipse).rx > 0 && (o as unknown as Ellipse).ry > 0)) return false;
  if ((o.group && !selected(o)) || o.shadow || o.clipPath || o.backgroundColor || o.strokeUniform || o._cacheCanvas) return false;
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
  if ((o.group && !selected(o)) || o.shadow || o.clipPath || o.backgroundColor || o.path || o.isEditing || o._forceClearCache || o._cacheCanvas) return false;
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
  // A selected element's own matrix is within the selection: its whole one is the layer's answer.
  if (c && !o.group) {
    const k = c.key;
    if (k.length === 14 && k[0] === o.top && k[1] === o.left && k[2] === o.width && k[3] === o.height && k[4] === o.scaleX
      && k[5] === o.scaleY && k[6] === o.angle && k[7] === o.strokeWidth && k[8] === o.skewX && k[9] === o.skewY
      && k[10] === +o.flipX && k[11] === +o.flipY && k[12] === origin(o.originX) && k[13] === origin(o.originY)) return c.value;
  }
  return o.calcTransformMatrix();
}

/** The numbers of a path's commands after their letters, or null for a command the fast draw does not trace. */
const arity: Record<string, number> = { M: 2, L: 2, Q: 4, C: 6, Z: 0 };
function commandsOf(p: Path): { letters: string; numbers: readonly number[] } | null {
  const packed = packedCommands(p.path);
  if (packed) return packed;
  let letters = '';
  const numbers: number[] = [];
  for (const c of p.path as unknown as (string | number)[][]) {
    const n = arity[c[0] as string];
    if (n === undefined || c.length !== n + 1) return null;
    letters += c[0];
    for (let i = 1; i <= n; i++) numbers.push(c[i] as number);
  }
  return { letters, numbers };
}

const noDash: number[] = [];

/**
 * The element's opacity as the layer paints it: a selected element's takes the selection's too,
 * and is set outright rather than on the context's (so a list with selected elements is drawn
 * here only on a context at full opacity, see `paintElements`).
 */
const opacityOf = (o: FabricObject) => (o.group ? o.getObjectOpacity() : o.opacity);

/** Writes an element's matrix and paints into `r`. */
function outlineInto<R extends Outline>(r: R, o: FabricObject): R {
  r.m = matrixOf(o);
  r.opacity = opacityOf(o);
  r.fill = paints(o.fill) ? o.fill : null;
  r.stroke = paints(o.stroke) && o.strokeWidth !== 0 ? o.stroke : null;
  r.fillRule = o.fillRule;
  r.strokeFirst = o.paintFirst === 'stroke';
  r.strokeWidth = o.strokeWidth;
  r.cap = o.strokeLineCap;
  r.join = o.strokeLineJoin;
  r.miter = o.strokeMiterLimit;
  r.dash = o.strokeDashArray && o.strokeDashArray.length ? o.strokeDashArray : noDash;
  r.dashOffset = o.strokeDashOffset;
  return r;
}

/**
 * One record of each kind that the page's list draw writes every element into in turn and
 * paints at once, so that a draw of thousands of elements makes no new objects. A record that
 * leaves the draw (to the workers) is always a new one.
 */
interface Scratch {
  rect: RectRecord;
  ellipse: EllipseRecord;
  path: PathRecord & { polygon: number[] | null };
  text: TextRecord & { lines: string[]; xs: number[]; ys: number[] };
  /** The polygon's numbers, kept apart from the record's field, which is null for paths without one. */
  vertices: number[];
  kept: KeptOutlines;
}
const newRect = (): RectRecord => ({ kind: 'rect' }) as RectRecord;
const newEllipse = (): EllipseRecord => ({ kind: 'ellipse' }) as EllipseRecord;
const newPath = (): PathRecord => ({ kind: 'path' }) as PathRecord;
const newText = (): TextRecord => ({ kind: 'text', lines: [], xs: [], ys: [] }) as unknown as TextRecord;
const scratch: Scratch = {
  rect: newRect(), ellipse: newEllipse(), path: newPath() as Scratch['path'], text: newText() as Scratch['text'],
  vertices: [], kept: { outline: null, polygon: null },
};

/** A plain text's record: its lines at the points, and in the font, the layer's own text drawing uses. */
function textRecord(text: TextInner, r: TextRecord & { lines: string[]; xs: number[]; ys: number[] }): DrawRecord {
  const t = text as unknown as TextMeasures;
  const left = t._getLeftOffset();
  const top = t._getTopOffset();
  const lines = text._textLines;
  const { xs, ys } = r;
  xs.length = 0;
  ys.length = 0;
  r.lines.length = 0;
  let lineHeights = 0;
  for (let i = 0; i < lines.length; i++) {
    xs.push(left + t._getLineLeftOffset(i));
    let y = top + lineHeights + t.getHeightOfLineImpl(i);
    y -= t.getHeightOfLineImpl(i) * t._fontSizeFraction;
    ys.push(y);
    lineHeights += text.getHeightOfLine(i);
    r.lines.push(lines[i].join(''));
  }
  r.m = matrixOf(text);
  r.opacity = opacityOf(text);
  r.font = t._getFontDeclaration();
  r.fill = text.fill as string;
  return r;
}

/** What the fast draw makes of an element: its record, null when it paints nothing here, or 'layer' for the layer's own render. */
export type ElementDraw = DrawRecord | null | 'layer';

/**
 * The element's draw record, as `paintElements` paints it; `texts` says whether plain texts
 * are drawn from records (on a canvas element, where the layer's text drawing is known);
 * `cull` whether an element off the view is left out, as the layer leaves it out. The record
 * is a new one unless `into` is given, whose records are written over.
 */
export function elementRecord(el: FabricObject, texts: boolean, cull = true, into?: Scratch): ElementDraw {
  const o = el as Inner;
  const t = el as unknown as TextInner;
  if (texts && t._textLines && plainText(t, t._textLines.length)) {
    if (!t.visible) return null;
    if (cull && !t.group && t.canvas && t.canvas.skipOffscreen && !t.isOnScreen()) return null;
    if (t.isNotVisible()) return null;
    return textRecord(t, into ? into.text : (newText() as Scratch['text']));
  }
  if (!fast(o)) return 'layer';
  if (o.isNotVisible()) return null;
  // The layer leaves out only top-level elements off the view: a selected one's corners may lag its selection's moves.
  if (cull && !o.group && o.canvas && o.canvas.skipOffscreen && !o.isOnScreen()) return null;
  const C = o.constructor;
  if (C === Path) {
    const p = o as unknown as Path;
    const cmds = commandsOf(p);
    if (!cmds) return 'layer';
    const { x, y } = p.pathOffset;
    const pts = fillPolygon(p);
    const r = outlineInto(into ? into.path : newPath(), o);
    r.letters = cmds.letters;
    r.numbers = cmds.numbers;
    r.l = -x;
    r.t = -y;
    let polygon: number[] | null = null;
    if (pts) {
      polygon = into ? into.vertices : [];
      polygon.length = 0;
      for (const q of pts) polygon.push(q.x, q.y);
    }
    r.polygon = polygon;
    return r;
  }
  if (C === Rect) {
    const e = o as unknown as Rect;
    const r = outlineInto(into ? into.rect : newRect(), o);
    r.w = e.width;
    r.h = e.height;
    r.rx = e.rx;
    r.ry = e.ry;
    return r;
  }
  const e = o as unknown as Ellipse;
  const r = outlineInto(into ? into.ellipse : newEllipse(), o);
  r.rx = e.rx;
  r.ry = e.ry;
  return r;
}

/** Whether the fast draw would paint every element from its record, unchanged layer steps included. */
export function layerUnchanged(): boolean {
  return unchanged();
}

/** The outlines kept for a path element, which the page paints its record with. */
function keptOutlines(el: FabricObject, draw: DrawRecord): KeptOutlines | null {
  if (draw.kind !== 'path') return null;
  const p = el as Path;
  const pts = draw.polygon ? fillPolygon(p) : null;
  const k = scratch.kept;
  k.outline = pathOutline(p);
  k.polygon = pts ? polygonOutline(p, pts) : null;
  return k;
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
  const surface = ctx.canvas as HTMLCanvasElement;
  const element = typeof surface.setAttribute === 'function';
  const painter = new RecordPainter(ctx, element ? surface : null);
  // A selected element's opacity replaces the context's, which a record's cannot.
  const faded = ctx.globalAlpha !== 1;
  // Whether the context has left the state the list started with.
  let moved = false;
  for (let i = from; i < to; i++) {
    const el = objects[i];
    const draw = faded && el.group ? 'layer' : elementRecord(el, element, true, scratch);
    if (draw === 'layer') {
      if (moved) {
        ctx.restore();
        ctx.save();
        painter.forget();
        moved = false;
      }
      el.render(ctx);
      continue;
    }
    if (!draw) continue;
    moved = true;
    painter.paint(draw, keptOutlines(el, draw));
    el.dirty = false;
    if (draw.kind === 'text' && (el.constructor as unknown) === IText) (el as TextInner).cursorOffsetCache = {};
  }
  ctx.restore();
}
