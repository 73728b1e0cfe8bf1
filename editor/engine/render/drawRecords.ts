// Plain draw records and the one routine that paints them. A record holds everything the
// drawing of one plain element needs (its matrix, paints and outline as numbers and strings), so
// it can be painted where the element itself is not at hand: on the page by the fast element
// drawing, and in a worker that paints one band of an export picture. Both paint the same calls
// with the same numbers, so both give the same pixels.
import { strokeInPieces } from './piecewiseStroke';
import { tracePath } from './tracePath';

export { tracePath };

/** What every record carries: the element's own matrix and opacity. */
interface Placed {
  m: readonly number[];
  opacity: number;
}

/** The paints of an outline, as the element's own fill and stroke steps set them. */
export interface Outline extends Placed {
  /** Null where the element paints no fill (or no stroke). */
  fill: string | null;
  stroke: string | null;
  fillRule: string;
  strokeFirst: boolean;
  strokeWidth: number;
  cap: CanvasLineCap;
  join: CanvasLineJoin;
  miter: number;
  dash: readonly number[];
  dashOffset: number;
}

export interface RectRecord extends Outline { kind: 'rect'; w: number; h: number; rx: number; ry: number }
export interface EllipseRecord extends Outline { kind: 'ellipse'; rx: number; ry: number }
/** A path's command letters and their numbers, each point drawn offset by (l, t). */
export interface PathRecord extends Outline {
  kind: 'path';
  letters: string;
  numbers: readonly number[];
  l: number;
  t: number;
  /** A hand-drawn polygon's vertices (x, y, x, y...), filled under its strokes; null when the path fills as it stands. */
  polygon: readonly number[] | null;
}
/** A text of one colour: each line one string at its own baseline point. */
export interface TextRecord extends Placed {
  kind: 'text';
  font: string;
  fill: string;
  lines: readonly string[];
  xs: readonly number[];
  ys: readonly number[];
}
export type DrawRecord = RectRecord | EllipseRecord | PathRecord | TextRecord;

/** Outlines kept on the page for a path record (a `Path2D` cannot travel with the record to a worker). */
export interface KeptOutlines {
  outline: Path2D | null;
  polygon: Path2D | null;
}

/** The paint state the context holds, as far as the painter has set it. */
interface Held {
  alpha: number; fill: string; stroke: string; width: number; cap: string; join: string; miter: number;
  dashOffset: number; dash: number[] | null; font: string; baseline: string; ltr: boolean;
}
const unknown = (): Held => ({ alpha: NaN, fill: '', stroke: '', width: NaN, cap: '', join: '', miter: NaN, dashOffset: NaN, dash: null, font: '', baseline: '', ltr: false });
const sameDash = (a: number[] | null, b: readonly number[]) => !!a && a.length === b.length && a.every((x, i) => x === b[i]);

type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

const K = 0.4477152502;
/** Traces a rectangle as the canvas layer does. */
function traceRect(ctx: Context2D, w: number, h: number, rxIn: number, ryIn: number) {
  const x = -w / 2;
  const y = -h / 2;
  const rx = rxIn ? Math.min(rxIn, w / 2) : 0;
  const ry = ryIn ? Math.min(ryIn, h / 2) : 0;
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
}

/**
 * Keeps two paints of one outline apart as the layer's own state restore between them does:
 * the browser draws a fill followed at once by a stroke of the same outline with edges a shade
 * off from the same two drawn apart.
 */
function apart(ctx: Context2D) {
  ctx.save();
  ctx.restore();
}

/**
 * Paints records on one context, from the transform and opacity it holds when made. Paint
 * properties are set only when they differ from what the painter set last; `forget` says the
 * context's state was put back to the start by someone else.
 */
export class RecordPainter {
  private held = unknown();
  private readonly base: readonly number[];
  private readonly alpha: number;
  private readonly direction: CanvasDirection;

  constructor(
    private readonly ctx: Context2D,
    /** The page's canvas element, whose writing direction a text may need to set; null off the page. */
    private readonly surface: { getAttribute(n: string): string | null; setAttribute(n: string, v: string): void } | null,
  ) {
    const { a, b, c, d, e, f } = ctx.getTransform();
    this.base = [a, b, c, d, e, f];
    this.alpha = ctx.globalAlpha;
    this.direction = ctx.direction;
  }

  forget() {
    this.held = unknown();
  }

  /** The record's transform on the start's, and its opacity on the start's, as the layer sets them. */
  private place(r: Placed) {
    const { ctx, held } = this;
    const [b0, b1, b2, b3, b4, b5] = this.base;
    const m = r.m;
    ctx.setTransform(b0, b1, b2, b3, b4, b5);
    ctx.transform(m[0], m[1], m[2], m[3], m[4], m[5]);
    const a = this.alpha * r.opacity;
    if (held.alpha !== a) ctx.globalAlpha = held.alpha = a;
  }

  /** Fills `outline`, or the context's own path when it is null. */
  private fill(fill: string, rule: string, outline: Path2D | null) {
    const { ctx, held } = this;
    if (held.fill !== fill) ctx.fillStyle = held.fill = fill;
    const evenOdd = rule === 'evenodd';
    if (outline) {
      if (evenOdd) ctx.fill(outline, 'evenodd');
      else ctx.fill(outline);
    } else if (evenOdd) ctx.fill('evenodd');
    else ctx.fill();
  }

  /** Strokes `outline`, or the context's own path when it is null; a long path's in pieces. */
  private stroke(r: Outline, stroke: string, outline: Path2D | null, path: PathRecord | null = null) {
    const { ctx, held } = this;
    if (!sameDash(held.dash, r.dash)) {
      ctx.setLineDash(r.dash as number[]);
      held.dash = r.dash.slice();
    }
    if (held.width !== r.strokeWidth) ctx.lineWidth = held.width = r.strokeWidth;
    if (held.cap !== r.cap) ctx.lineCap = held.cap = r.cap;
    if (held.dashOffset !== r.dashOffset) ctx.lineDashOffset = held.dashOffset = r.dashOffset;
    if (held.join !== r.join) ctx.lineJoin = held.join = r.join;
    if (held.miter !== r.miter) ctx.miterLimit = held.miter = r.miter;
    if (held.stroke !== stroke) ctx.strokeStyle = held.stroke = stroke;
    if (path && strokeInPieces(ctx, path.letters, path.numbers, path.l, path.t)) {
      // The whole path again on the context, for a fill that follows.
      if (!outline) {
        ctx.beginPath();
        tracePath(ctx, path.letters, path.numbers, path.l, path.t);
      }
      return;
    }
    if (outline) ctx.stroke(outline);
    else ctx.stroke();
  }

  /** A text's lines, each one call, in the state the layer's own text drawing uses. */
  private text(r: TextRecord) {
    const { ctx, held, surface } = this;
    if (held.baseline !== 'alphabetic') ctx.textBaseline = held.baseline = 'alphabetic';
    if (held.font !== r.font) ctx.font = held.font = r.font;
    if (!r.fill) return;
    // The layer gives the surface and the context the text's direction whenever the context's own differs.
    if (this.direction !== 'ltr' && !held.ltr) {
      if (surface && surface.getAttribute('dir') !== 'ltr') surface.setAttribute('dir', 'ltr');
      ctx.direction = 'ltr';
      ctx.textAlign = 'left';
      held.ltr = true;
    }
    if (held.fill !== r.fill) ctx.fillStyle = held.fill = r.fill;
    for (let i = 0; i < r.lines.length; i++) ctx.fillText(r.lines[i], r.xs[i], r.ys[i]);
  }

  /**
   * Paints one record. A path's outline (and a hand-drawn polygon's filled vertices) may come as
   * a `Path2D` kept for it, traced the same way; otherwise it is traced on the context.
   */
  paint(r: DrawRecord, kept: KeptOutlines | null = null) {
    const ctx = this.ctx;
    this.place(r);
    if (r.kind === 'text') {
      this.text(r);
      return;
    }
    const { fill, stroke } = r;
    let outline: Path2D | null = null;
    if (r.kind === 'path') {
      const pg = r.polygon;
      if (pg) {
        // A hand-drawn polygon fills the polygon of its vertices, then strokes its outline.
        const polygon = kept?.polygon ?? null;
        if (!polygon) {
          ctx.beginPath();
          for (let i = 0; i < pg.length; i += 2) {
            if (i) ctx.lineTo(pg[i] + r.l, pg[i + 1] + r.t);
            else ctx.moveTo(pg[i] + r.l, pg[i + 1] + r.t);
          }
          ctx.closePath();
        }
        this.fill(fill!, r.fillRule, polygon);
        apart(ctx);
        if (!stroke) return;
        outline = kept?.outline ?? null;
        if (!outline) {
          ctx.beginPath();
          tracePath(ctx, r.letters, r.numbers, r.l, r.t);
        }
        this.stroke(r, stroke, outline, r);
        return;
      }
      // A fill and a stroke of one outline: the browser draws their shared edges a shade off
      // when both come from a kept outline, so that outline is traced on the context.
      outline = fill && stroke ? null : (kept?.outline ?? null);
      if (!outline) {
        ctx.beginPath();
        tracePath(ctx, r.letters, r.numbers, r.l, r.t);
      }
    } else if (r.kind === 'rect') {
      traceRect(ctx, r.w, r.h, r.rx, r.ry);
    } else {
      ctx.beginPath();
      ctx.ellipse(0, 0, r.rx, r.ry, 0, 0, Math.PI * 2, false);
    }
    const path = r.kind === 'path' ? r : null;
    if (r.strokeFirst) {
      if (stroke) this.stroke(r, stroke, outline, path);
      if (fill && stroke) apart(ctx);
      if (fill) this.fill(fill, r.fillRule, outline);
    } else {
      if (fill) this.fill(fill, r.fillRule, outline);
      if (fill && stroke) apart(ctx);
      if (stroke) this.stroke(r, stroke, outline, path);
    }
  }
}
