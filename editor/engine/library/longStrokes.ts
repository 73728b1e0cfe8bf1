// The canvas layer's stroke of a long path, in pieces where that paints the same (see
// strokeInPieces): the layer then draws a path as the fast element drawing and the band workers
// do, also where it draws the element itself (in a group, for a pointer's pixel test).
import { FabricObject, Path } from 'fabric';
import { packedCommands } from '../model/compactPaths';
import { strokeInPieces } from '../render/piecewiseStroke';
import { tracePath } from '../render/tracePath';
import { LONG_PATH_SEGMENTS } from '../geom/strokePieces';
import { replaceMember } from './patch';

type Stroked = Path & {
  _renderStroke(ctx: CanvasRenderingContext2D): void;
  _setLineDash(ctx: CanvasRenderingContext2D, dash: number[] | null): void;
  _setStrokeStyles(ctx: CanvasRenderingContext2D, o: FabricObject): void;
};
const proto = Path.prototype as Stroked;

export function strokeLongPathsInPieces() {
  // Looked up when called: the stroke of every element is changed too (see painting).
  replaceMember('Path.prototype', proto, '_renderStroke', () => renderStroke);
}

function renderStroke(this: Stroked, ctx: CanvasRenderingContext2D) {
  const above = (FabricObject.prototype as unknown as Stroked)._renderStroke;
  const p = packedCommands(this.path);
  const { stroke } = this;
  if (!p || p.letters.length < LONG_PATH_SEGMENTS || typeof stroke !== 'string' || !stroke || stroke === 'transparent' || this.strokeWidth === 0 || this.strokeUniform || this.shadow) {
    above.call(this, ctx);
    return;
  }
  const l = -this.pathOffset.x;
  const t = -this.pathOffset.y;
  ctx.save();
  this._setLineDash(ctx, this.strokeDashArray);
  this._setStrokeStyles(ctx, this);
  if (strokeInPieces(ctx, p.letters, p.numbers, l, t)) {
    // The whole path again on the context, for a fill that follows.
    ctx.beginPath();
    tracePath(ctx, p.letters, p.numbers, l, t);
  } else {
    ctx.stroke();
  }
  ctx.restore();
}
