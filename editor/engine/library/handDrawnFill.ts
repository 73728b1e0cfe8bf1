// A hand-drawn outline is a bundle of open strokes, one or two per edge; filled as it
// stands it paints only the slivers between each stroke and its chord. The fill of a
// hand-drawn polygon is painted over the closed polygon of its vertices instead, under
// the strokes, on screen and in every export. The record stays an ordinary path.
import { Path, config } from 'fabric';
import type { Point } from '../core/types';
import { replaceMember } from './patch';

type PaintInternals = Path & {
  _renderFill(ctx: CanvasRenderingContext2D): void;
  _renderStroke(ctx: CanvasRenderingContext2D): void;
  _renderPathCommands(ctx: CanvasRenderingContext2D): void;
  _toSVG(): string[];
};


const paintsFill = (fill: unknown) => !!fill && fill !== 'transparent';

/** The vertices to fill under the outline, or null when the path fills as it stands. */
function fillPolygon(el: Path): Point[] | null {
  const info = el.qpSloppy;
  if (!info || info.kind !== 'poly' || !Array.isArray(info.pts) || info.pts.length < 3) return null;
  return paintsFill(el.fill) ? info.pts : null;
}

const svgNum = (n: number) => Number(n.toFixed(config.NUM_FRACTION_DIGITS));

export function fillHandDrawnPolygons() {
  const proto = Path.prototype as PaintInternals;
  replaceMember('Path.prototype', proto, '_render', (layerRender) => function (this: PaintInternals, ctx: CanvasRenderingContext2D) {
    const pts = fillPolygon(this);
    if (!pts) return layerRender.call(this, ctx);
    const { x: ox, y: oy } = this.pathOffset;
    ctx.beginPath();
    pts.forEach((p, i) => (i ? ctx.lineTo(p.x - ox, p.y - oy) : ctx.moveTo(p.x - ox, p.y - oy)));
    ctx.closePath();
    this._renderFill(ctx);
    this._renderPathCommands(ctx);
    this._renderStroke(ctx);
  });
  replaceMember('Path.prototype', proto, '_toSVG', (layerToSVG) => function (this: PaintInternals) {
    const pts = fillPolygon(this);
    const own = layerToSVG.call(this);
    if (!pts) return own;
    const d = pts.map((p, i) => `${i ? 'L' : 'M'} ${svgNum(p.x)} ${svgNum(p.y)}`).join(' ') + ' Z';
    // The group carries the element's paint; each part drops the one it must not draw.
    const outline = own.slice(own.indexOf('COMMON_PARTS') + 1).join('').replace(/^/, '<path style="fill: none;" ');
    return ['<g ', 'COMMON_PARTS', '>\n', `<path style="stroke: none;" d="${d}" />\n`, outline, '</g>\n'];
  });
}
