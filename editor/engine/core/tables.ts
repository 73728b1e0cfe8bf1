// Fixed tables and constants of the drawing engine.
import type { BackgroundKey, FontKey, Style } from './types';

export const defaultStyle: Readonly<Style> = Object.freeze({
  stroke: '#f0f0f4',
  fill: 'none',
  fillHatch: 'none',
  strokeWidth: 3,
  opacity: 1,
  lineStyle: 'solid',
  cornerRadius: 14,
  font: 'hand',
  fontSize: 16,
  polygonMode: 'freedraw',
  polygonSides: 6,
  splineTension: 0.5,
  sloppiness: 0,
  arrowStartCap: 'none',
  arrowEndCap: 'closed',
});

export const backgroundColors: Readonly<Record<BackgroundKey, string>> = Object.freeze({
  quarn: '#0a0a0c',
  black: '#000000',
  grey: '#808080',
  white: '#ffffff',
  parchment: '#f5e6c8',
  blueprint: '#0d2b5e',
  legal: '#f5f0d0',
});

/** The stroke widths and text sizes the style panel offers. */
export const strokeWidthChoices = [1, 3, 6, 10] as const;

export const fontSizeChoices: ReadonlyArray<{ label: string; px: number }> = [
  { label: 'S', px: 13 },
  { label: 'M', px: 23 },
  { label: 'L', px: 33 },
  { label: 'XL', px: 43 },
];

export const lightBackgrounds: readonly BackgroundKey[] = Object.freeze(['white', 'parchment', 'legal']);

export const fontStacks: Readonly<Record<FontKey, string>> = Object.freeze({
  hand: "'Merrowscript', 'Comic Sans MS', cursive",
  code: "'JetBrains Mono', 'Fira Code', monospace",
  aptos: "'Aptos', 'Segoe UI', system-ui, sans-serif",
});

/** The program's own element properties, written with every element that has them. */
export const savedProperties = Object.freeze([
  'qpId',
  'qpKind',
  'qpPoly',
  'qpRoundedPoly',
  'qpSloppy',
  'qpOrigin',
  'qpArrow',
  'qpStartBind',
  'qpEndBind',
  'qpFrameName',
  'qpFrameIndex',
  'qpCrop',
  '_isGuide',
] as const);

export type SavedProperty = (typeof savedProperties)[number];

/** The record form's version text; fabric's own version, which the stored scenes carry. */
export const SCENE_VERSION = '7.3.1';

export const HISTORY_LIMIT = 120;

export const GRID_DOT_RADIUS = 1.4;
export const gridColors = Object.freeze({
  dot: { light: 'rgba(0,0,0,0.16)', dark: 'rgba(255,255,255,0.10)' },
  line: { light: 'rgba(0,0,0,0.11)', dark: 'rgba(255,255,255,0.075)' },
});

/** Screen pixels around the pointer within which a painted pixel makes an element the target. */
export const TARGET_TOLERANCE = 4;
