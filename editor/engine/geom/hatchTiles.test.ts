import { describe, expect, it } from 'vitest';
import { hatchTileSide, paintTileOn, hatchPatterns, type TileContext } from './hatchTiles';

/** Records the drawing calls and the paint state at each stroke or fill. */
function recorder() {
  const log: string[] = [];
  const ctx: TileContext = {
    strokeStyle: '',
    fillStyle: '',
    lineWidth: 1,
    lineCap: 'butt',
    scale: (x, y) => log.push(`scale ${x} ${y}`),
    beginPath: () => log.push('begin'),
    moveTo: (x, y) => log.push(`M ${x} ${y}`),
    lineTo: (x, y) => log.push(`L ${x} ${y}`),
    arc: (x, y, r) => log.push(`arc ${x} ${y} ${r}`),
    closePath: () => log.push('close'),
    stroke: () => log.push(`stroke ${String(ctx.strokeStyle)} ${ctx.lineWidth} ${ctx.lineCap}`),
    fill: () => log.push(`fill ${String(ctx.fillStyle)}`),
  };
  return { ctx, log };
}

describe('hatch tiles', () => {
  it.each([
    ['diagonal', 48],
    ['crosshatch', 48],
    ['earth', 48],
    ['concrete', 16],
    ['brick', 16],
    ['mystery', 16],
  ])('%s tile side is %i units', (kind, side) => {
    expect(hatchTileSide(kind)).toBe(side);
  });

  it('lists the picker kinds in order with their labels', () => {
    expect(hatchPatterns.map((p) => `${p.id}:${p.label}`)).toEqual([
      'diagonal:Diagonal', 'earth:Earth', 'concrete:Concrete', 'crosshatch:Cross', 'brick:Brick',
    ]);
  });

  it('paints the five diagonals as one stroked path, width 3, round ends', () => {
    const { ctx, log } = recorder();
    paintTileOn(ctx, 'diagonal', '#f00', 2);
    expect(log).toEqual([
      'scale 2 2', 'begin',
      'M -48 48', 'L 0 0', 'M -24 48', 'L 24 0', 'M 0 48', 'L 48 0', 'M 24 48', 'L 72 0', 'M 48 48', 'L 96 0',
      'stroke #f00 3 round',
    ]);
  });

  it.each([
    ['crosshatch', 20, 1, 0],
    ['earth', 10, 1, 2],
    ['concrete', 6, 2, 6],
    ['brick', 12, 1, 0],
  ])('%s draws %i segment ends in %i strokes and %i dots', (kind, moves, strokes, fills) => {
    const { ctx, log } = recorder();
    paintTileOn(ctx, kind, 'red', 3);
    const count = (p: string) => log.filter((l) => l.startsWith(p)).length;
    expect(count('M ') + count('L ')).toBe(moves);
    expect(count('stroke')).toBe(strokes);
    expect(count('fill red')).toBe(fills);
  });

  it('draws small tiles with width 1', () => {
    const { ctx, log } = recorder();
    paintTileOn(ctx, 'brick', 'blue', 2);
    expect(log.at(-1)).toBe('stroke blue 1 round');
  });

  it('paints nothing for an unknown kind', () => {
    const { ctx, log } = recorder();
    paintTileOn(ctx, 'mystery', 'red', 2);
    expect(log).toEqual(['scale 2 2']);
  });
});
