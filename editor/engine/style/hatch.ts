// Fills: plain colours and program-drawn hatch patterns.
import { Pattern } from 'fabric';
import { CanvasEngine } from '../core/CanvasEngine';
import { hatchTileSide, paintTileOn, type TileContext } from '../geom/hatchTiles';

export { hatchPatterns, HATCH_LINE_STEP, HATCH_LINE_WIDTH, HATCH_TILE_LARGE, HATCH_TILE_SMALL } from '../geom/hatchTiles';

declare module '../core/CanvasEngine' {
  interface CanvasEngine {
    resolveFill(): string | Pattern;
  }
}

/** A new bitmap holding one tile of the kind, painted in the colour at `scale` pixels per tile unit. */
export function paintHatchTile(kind: string, colour: string, scale = 2): HTMLCanvasElement {
  const el = document.createElement('canvas');
  el.width = el.height = hatchTileSide(kind) * scale;
  const ctx = el.getContext('2d');
  if (ctx) paintTileOn(ctx as unknown as TileContext, kind, colour, scale);
  return el;
}

/** "transparent", the colour itself, or a pattern whose tile unit covers one unit of the element. */
export function hatchFill(kind: string, colour: string): string | Pattern {
  if (kind === 'none') return 'transparent';
  if (kind === 'solid') return colour;
  return new Pattern({
    source: paintHatchTile(kind, colour, 2),
    repeat: 'repeat',
    crossOrigin: '',
    offsetX: 0,
    offsetY: 0,
    patternTransform: [0.5, 0, 0, 0.5, 0, 0],
  });
}

/** PNG data URL of one tile at scale 3 for the fill picker; "" for "none" and "solid". */
export function hatchPreviewURL(kind: string, colour = '#c8c8d0'): string {
  if (kind === 'none' || kind === 'solid') return '';
  return paintHatchTile(kind, colour, 3).toDataURL('image/png');
}

CanvasEngine.prototype.resolveFill = function (this: CanvasEngine) {
  const { fill, fillHatch } = this.style;
  if (fill === 'none' || fillHatch === 'none') return 'transparent';
  return hatchFill(fillHatch, fill);
};
