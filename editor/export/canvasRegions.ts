// Regions of the live canvas and which of its objects belong in an export.
import type { FabricObject, StaticCanvas } from 'fabric';
import { contentRegion, padRegion, SELECTION_PAD, type ExportRegion } from './region';

/**
 * Guide lines, snap rings and gesture previews are canvas objects too; they
 * carry no id or kind and never respond to the pointer.
 */
export function isOverlayObject(obj: FabricObject): boolean {
  if (obj._isGuide) return true;
  const tagged = obj.qpId != null || obj.qpKind != null;
  return !tagged && !obj.selectable && !obj.evented;
}

export function drawingObjects(canvas: StaticCanvas): FabricObject[] {
  return canvas.getObjects().filter((o) => !isOverlayObject(o));
}

export function box(obj: FabricObject): ExportRegion {
  obj.setCoords();
  const { left, top, width, height } = obj.getBoundingRect();
  return { left, top, width, height };
}

/** The drawing's elements padded by 24, or the view's size when it is empty. */
export function contentBounds(canvas: StaticCanvas): ExportRegion {
  return contentRegion(drawingObjects(canvas).map(box), canvas.width, canvas.height);
}

/** The active element's (or multiple selection's) box grown by 12; null without a selection. */
export function selectionBounds(canvas: StaticCanvas): ExportRegion | null {
  const active = (canvas as Partial<{ getActiveObject(): FabricObject | undefined }>).getActiveObject?.();
  if (!active) return null;
  return padRegion(box(active), SELECTION_PAD);
}

export type ExportArea = 'full' | 'selection';

export function areaRegion(canvas: StaticCanvas, area: ExportArea): ExportRegion {
  return (area === 'selection' ? selectionBounds(canvas) : null) ?? contentBounds(canvas);
}
