// What each element becomes in the DXF file: layers and entity geometry.
import type { Point } from '../engine/geom/point';
import type { ExportRegion } from './region';

export interface DxfLayer {
  name: string;
  color: number;
}

export const dxfLayers: Readonly<Record<string, DxfLayer>> = {
  line: { name: 'Lines', color: 5 },
  arrow: { name: 'Arrows', color: 1 },
  rect: { name: 'Rectangles', color: 3 },
  circle: { name: 'Circles', color: 4 },
  triangle: { name: 'Polygons', color: 3 },
  diamond: { name: 'Polygons', color: 3 },
  polygon: { name: 'Polygons', color: 3 },
  ngon: { name: 'Polygons', color: 3 },
  spline: { name: 'Splines', color: 6 },
  pencil: { name: 'Pencil', color: 2 },
  text: { name: 'Text', color: 7 },
};

export const fallbackLayer: DxfLayer = { name: 'Plotch', color: 7 };

export const closedKinds: ReadonlySet<string> = new Set(['rect', 'triangle', 'diamond', 'polygon', 'ngon']);

export function layerFor(kind: unknown): DxfLayer {
  return typeof kind === 'string' && Object.hasOwn(dxfLayers, kind) ? dxfLayers[kind] : fallbackLayer;
}

/** DXF's y grows upwards, the scene's downwards. */
export function negateY(p: Point): Point {
  return { x: p.x, y: p.y === 0 ? 0 : -p.y };
}

export type RoundEntity =
  | { type: 'CIRCLE'; x: number; y: number; r: number }
  | { type: 'ELLIPSE'; x: number; y: number; majorX: number; majorY: number; ratio: number };

/** A CIRCLE when the half sizes differ by less than half a unit, else an ELLIPSE. */
export function ellipseEntity(box: ExportRegion): RoundEntity {
  const c = negateY({ x: box.left + box.width / 2, y: box.top + box.height / 2 });
  const rx = box.width / 2;
  const ry = box.height / 2;
  if (Math.abs(rx - ry) < 0.5) return { type: 'CIRCLE', x: c.x, y: c.y, r: rx };
  const major = Math.max(rx, ry);
  return {
    type: 'ELLIPSE',
    x: c.x,
    y: c.y,
    majorX: rx >= ry ? major : 0,
    majorY: rx >= ry ? 0 : major,
    ratio: Math.min(rx, ry) / major,
  };
}

/** The four corners of a box in scene coordinates, top-left first, clockwise on screen. */
export function boxCorners(box: ExportRegion): Point[] {
  const r = box.left + box.width;
  const b = box.top + box.height;
  return [
    { x: box.left, y: box.top },
    { x: r, y: box.top },
    { x: r, y: b },
    { x: box.left, y: b },
  ];
}

export interface TextPlacement {
  x: number;
  y: number;
  height: number;
}

/** Lower-left corner of the box; height from the font size, else 0.8 of the box. */
export function textPlacement(box: ExportRegion, fontSize: number | undefined, scaleY: number | undefined): TextPlacement {
  const height = typeof fontSize === 'number' && fontSize > 0 ? fontSize * (scaleY ?? 1) : 0.8 * box.height;
  return { ...negateY({ x: box.left, y: box.top + box.height }), height };
}

/**
 * One TEXT per line of a multi-line text, each line one line-height below the
 * last (a DXF value holds no line break).
 */
export function textLines(text: string, first: TextPlacement, lineStep: number): Array<TextPlacement & { value: string }> {
  const lines = text.split(/\r?\n/);
  const n = lines.length;
  return lines.map((value, i) => ({ value, x: first.x, y: first.y + (n - 1 - i) * lineStep, height: first.height }));
}

/** End points of the commands of a path, leaving out closes and commands without a point. */
export function pathEndPoints(commands: ReadonlyArray<ReadonlyArray<string | number>>): Point[] {
  const out: Point[] = [];
  for (const cmd of commands) {
    const op = String(cmd[0]);
    if (op === 'Z' || op === 'z' || cmd.length < 3) continue;
    const x = cmd[cmd.length - 2];
    const y = cmd[cmd.length - 1];
    if (typeof x === 'number' && typeof y === 'number') out.push({ x, y });
  }
  return out;
}
