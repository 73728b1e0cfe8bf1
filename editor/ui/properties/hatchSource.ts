// The hatch fills the fill row offers. Kinds and labels in the order of the
// engine's hatch table; the tile pictures come from the engine's painter.
import type { FillHatch } from '../../engine/types';

export interface HatchChoice {
  kind: FillHatch;
  label: string;
}

export const hatchChoices: readonly HatchChoice[] = [
  { kind: 'diagonal', label: 'Diagonal' },
  { kind: 'earth', label: 'Earth' },
  { kind: 'concrete', label: 'Concrete' },
  { kind: 'crosshatch', label: 'Cross' },
  { kind: 'brick', label: 'Brick' },
];

export function hatchTileURL(_kind: FillHatch): string {
  return '';
}
