// The optional DXF module: loaded on the first DXF export.
import Drawing from 'dxf-writer';
import { Circle, Ellipse, FabricImage, FabricText, Group, Line, Path, Point as FabricPoint, Polyline, Rect, Triangle, util, type FabricObject, type StaticCanvas } from 'fabric';
import { isOverlayObject } from './canvasRegions';
import { boxCorners, closedKinds, ellipseEntity, layerFor, negateY, pathEndPoints, textLines, textPlacement, type DxfLayer } from './dxfMath';
import type { Point } from '../engine/geom/point';

export interface DxfResult {
  text: string;
  exported: number;
  skipped: number;
}

/** The writer has this operation; its type declarations lack it. */
interface EllipseWriter {
  drawEllipse(x: number, y: number, majorX: number, majorY: number, ratio: number, start: number, end: number): Drawing;
}

/** Fabric's own line-height factor of a text line. */
const TEXT_LINE_FACTOR = 1.13;

function sceneBox(obj: FabricObject) {
  const { left, top, width, height } = obj.getBoundingRect();
  return { left, top, width, height };
}

function toScene(obj: FabricObject, pts: Point[], offset: Point): Point[] {
  const m = obj.calcTransformMatrix();
  return pts.map((p) => {
    const q = util.transformPoint(new FabricPoint(p.x - offset.x, p.y - offset.y), m);
    return { x: q.x, y: q.y };
  });
}

/** Scene points of a polygon, polyline or path; null for any other element. */
export function elementScenePoints(obj: FabricObject): Point[] | null {
  let pts: Point[] = [];
  let offset: Point = { x: 0, y: 0 };
  if (obj instanceof Polyline) {
    pts = obj.points ?? [];
    offset = obj.pathOffset;
  } else if (obj instanceof Path) {
    pts = pathEndPoints(obj.path as unknown as ReadonlyArray<ReadonlyArray<string | number>>);
    offset = obj.pathOffset;
  } else {
    return null;
  }
  return pts.length ? toScene(obj, pts, offset) : null;
}

export function addPolyline(dxf: Drawing, points: Point[], closed: boolean, layer: DxfLayer): boolean {
  if (points.length < 2) return false;
  dxf.setActiveLayer(layer.name);
  dxf.drawPolyline(points.map((p) => { const q = negateY(p); return [q.x, q.y] as [number, number]; }), closed);
  return true;
}

/** A DXF value is one line of plain text. */
const dxfValue = (text: string): string => text.replace(/[\u0000-\u001f\u007f]/g, ' ');

/** Writes one element; false when no rule takes it. */
function writeElement(dxf: Drawing, obj: FabricObject, layer: DxfLayer, kind: string | undefined): boolean {
  dxf.setActiveLayer(layer.name);
  if (obj instanceof FabricText) {
    const box = sceneBox(obj);
    const first = textPlacement(box, obj.fontSize, obj.scaleY);
    const lines = textLines(obj.text ?? '', first, first.height * (obj.lineHeight ?? 1.16) * TEXT_LINE_FACTOR);
    for (const l of lines) dxf.drawText(l.x, l.y, l.height, 0, dxfValue(l.value));
    return true;
  }
  if (obj instanceof Ellipse) {
    const e = ellipseEntity(sceneBox(obj));
    if (e.type === 'CIRCLE') dxf.drawCircle(e.x, e.y, e.r);
    else (dxf as Drawing & EllipseWriter).drawEllipse(e.x, e.y, e.majorX, e.majorY, e.ratio, 0, 2 * Math.PI);
    return true;
  }
  if (obj instanceof Circle) {
    const b = sceneBox(obj);
    const c = negateY({ x: b.left + b.width / 2, y: b.top + b.height / 2 });
    dxf.drawCircle(c.x, c.y, b.width / 2);
    return true;
  }
  if (obj instanceof Line) {
    const p = obj.calcLinePoints();
    const ends = toScene(obj, [{ x: p.x1, y: p.y1 }, { x: p.x2, y: p.y2 }], { x: 0, y: 0 });
    return addPolyline(dxf, ends, false, layer);
  }
  if (obj instanceof Rect) return addPolyline(dxf, boxCorners(sceneBox(obj)), true, layer);
  if (obj instanceof Triangle) {
    // A closed arrow cap: its own closed outline, apex up in its frame as drawn.
    const w = obj.width / 2;
    const h = obj.height / 2;
    return addPolyline(dxf, toScene(obj, [{ x: -w, y: h }, { x: 0, y: -h }, { x: w, y: h }], { x: 0, y: 0 }), true, layer);
  }
  if (obj instanceof Group) {
    // Arrows and groups: their members, on the group's own layer.
    let wrote = false;
    for (const member of obj.getObjects()) {
      if (!member.visible || member instanceof FabricImage || member.qpKind === 'frame') continue;
      if (writeElement(dxf, member, layer, member.qpKind)) wrote = true;
    }
    return wrote || obj.getObjects().length === 0;
  }
  const pts = elementScenePoints(obj);
  if (pts && pts.length >= 2) return addPolyline(dxf, pts, kind !== undefined && closedKinds.has(kind), layer);
  return false;
}

/**
 * CAD programs name the solid line type "Continuous"; the writer names its own
 * "CONTINUOUS". Its record is renamed, and a name asked for in any case finds it.
 */
function nameSolidLineType(dxf: Drawing): (asked: string) => string {
  const solid = dxf.lineTypes.CONTINUOUS as unknown as { name: string } | undefined;
  if (!solid) return (asked) => asked;
  solid.name = 'Continuous';
  for (const l of Object.values(dxf.layers) as unknown as { lineTypeName: string | null }[]) {
    if (l.lineTypeName === 'CONTINUOUS') l.lineTypeName = solid.name;
  }
  return (asked) => (asked.toUpperCase() === 'CONTINUOUS' ? solid.name : asked);
}

/** Every top-level element as a CAD entity on the layer of its kind, y pointing up. */
export function buildDXF(canvas: StaticCanvas): DxfResult {
  const dxf = new Drawing();
  const lineType = nameSolidLineType(dxf);
  dxf.setUnits('Unitless');
  const declared = new Set<string>();
  let exported = 0;
  let skipped = 0;
  for (const obj of canvas.getObjects()) {
    if (!obj.visible || obj._isGuide || isOverlayObject(obj)) continue;
    const kind = obj.qpKind;
    if (kind === 'image' || kind === 'frame' || obj instanceof FabricImage) {
      skipped++;
      continue;
    }
    const layer = layerFor(kind);
    if (!declared.has(layer.name)) {
      dxf.addLayer(layer.name, layer.color, lineType('CONTINUOUS'));
      declared.add(layer.name);
    }
    try {
      if (writeElement(dxf, obj, layer, kind)) exported++;
      else skipped++;
    } catch {
      skipped++;
    }
  }
  return { text: dxf.toDxfString(), exported, skipped };
}
