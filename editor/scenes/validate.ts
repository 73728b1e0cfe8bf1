// Checks for values read from storage, documents and links before they reach the engine.
import type { BackgroundKey, GridMode, ScaleReference } from '../engine/core/types';

const gridModes: Record<GridMode, true> = { off: true, dot: true, line: true };
const backgroundKeys: Record<BackgroundKey, true> = {
  quarn: true, black: true, grey: true, white: true, parchment: true, blueprint: true, legal: true,
};

export function isGridMode(v: unknown): v is GridMode {
  return typeof v === 'string' && Object.hasOwn(gridModes, v);
}

export function isBackgroundKey(v: unknown): v is BackgroundKey {
  return typeof v === 'string' && Object.hasOwn(backgroundKeys, v);
}

export function isGridSize(v: unknown): v is number {
  return typeof v === 'number' && Number.isFinite(v) && v > 0;
}

export function isScaleReference(v: unknown): v is ScaleReference {
  if (typeof v !== 'object' || v === null) return false;
  const { rx, ry } = v as Record<string, unknown>;
  return isGridSize(rx) && isGridSize(ry);
}

export function isPngDataUrl(v: unknown): v is string {
  return typeof v === 'string' && v.startsWith('data:image/png;base64,');
}

export function isPlainObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** Older versions called the "quarn" background "dark". */
export function migrateBackground(v: unknown): unknown {
  return v === 'dark' ? 'quarn' : v;
}
