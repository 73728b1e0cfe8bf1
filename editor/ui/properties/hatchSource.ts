// The hatch fills the fill row offers, from the engine's own table and tile painter.
import { hatchPatterns, hatchPreviewURL } from '../../engine';
import type { FillHatch } from '../../engine/core/types';

export interface HatchChoice {
  kind: FillHatch;
  label: string;
}

export const hatchChoices: readonly HatchChoice[] = hatchPatterns.map((p) => ({ kind: p.id as FillHatch, label: p.label }));

export function hatchTileURL(kind: FillHatch): string {
  return hatchPreviewURL(kind);
}
