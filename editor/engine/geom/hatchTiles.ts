export const HATCH_TILE_SMALL = 16;
export const HATCH_TILE_LARGE = 48;
export const HATCH_LINE_STEP = 24;
export const HATCH_LINE_WIDTH = 3;

export type HatchKind = 'diagonal' | 'earth' | 'concrete' | 'crosshatch' | 'brick';

/** Hatch kinds offered by the fill picker, in order, with their labels. */
export const hatchPatterns: ReadonlyArray<{ id: HatchKind; label: string }> = [
  { id: 'diagonal', label: 'Diagonal' },
  { id: 'earth', label: 'Earth' },
  { id: 'concrete', label: 'Concrete' },
  { id: 'crosshatch', label: 'Cross' },
  { id: 'brick', label: 'Brick' },
];

const LARGE = new Set(['diagonal', 'crosshatch', 'earth']);

export function isLargeHatch(kind: string): boolean {
  return LARGE.has(kind);
}

/** Tile side in tile units. */
export function hatchTileSide(kind: string): number {
  return isLargeHatch(kind) ? HATCH_TILE_LARGE : HATCH_TILE_SMALL;
}

/** The part of a 2-D context the tiles use, so the painting can be checked without a browser. */
export interface TileContext {
  strokeStyle: unknown;
  fillStyle: unknown;
  lineWidth: number;
  lineCap: CanvasLineCap;
  scale(x: number, y: number): void;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  arc(x: number, y: number, r: number, a0: number, a1: number): void;
  closePath(): void;
  stroke(): void;
  fill(): void;
}

const DIAGONAL_OFFSETS = [-48, -24, 0, 24, 48];

function diagonals(ctx: TileContext, cross: boolean) {
  ctx.beginPath();
  for (const k of DIAGONAL_OFFSETS) {
    ctx.moveTo(k, 48);
    ctx.lineTo(k + 48, 0);
    if (cross) {
      ctx.moveTo(k, 0);
      ctx.lineTo(k + 48, 48);
    }
  }
  ctx.stroke();
}

function dot(ctx: TileContext, x: number, y: number, r: number) {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fill();
}

/** Paints one tile of the kind, in tile units scaled by s, onto a transparent context of side `hatchTileSide` × s. */
export function paintTileOn(ctx: TileContext, kind: string, colour: string, s: number): void {
  ctx.scale(s, s);
  ctx.strokeStyle = colour;
  ctx.fillStyle = colour;
  ctx.lineWidth = isLargeHatch(kind) ? HATCH_LINE_WIDTH : 1;
  ctx.lineCap = 'round';
  switch (kind) {
    case 'diagonal':
      diagonals(ctx, false);
      break;
    case 'crosshatch':
      diagonals(ctx, true);
      break;
    case 'earth':
      diagonals(ctx, false);
      dot(ctx, 12, 12, 1.6);
      dot(ctx, 36, 36, 1.6);
      break;
    case 'concrete': {
      const dots: [number, number][] = [[3, 4], [9, 2], [13, 7], [5, 11], [11, 13], [2, 9]];
      for (const [x, y] of dots) dot(ctx, x, y, 0.8);
      for (const [x, y, n] of [[7, 8, 1.6], [13, 12, 1.3]]) {
        ctx.beginPath();
        ctx.moveTo(x, y - n);
        ctx.lineTo(x + n, y + n);
        ctx.lineTo(x - n, y + n);
        ctx.closePath();
        ctx.stroke();
      }
      break;
    }
    case 'brick': {
      const segs = [
        [0, 8, 16, 8], [0, 0.5, 16, 0.5], [0, 15.5, 16, 15.5],
        [0, 0, 0, 8], [16, 0, 16, 8], [8, 8, 8, 16],
      ];
      ctx.beginPath();
      for (const [x1, y1, x2, y2] of segs) {
        ctx.moveTo(x1, y1);
        ctx.lineTo(x2, y2);
      }
      ctx.stroke();
      break;
    }
    default:
      break;
  }
}
