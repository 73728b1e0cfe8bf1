// The pointer picks an element whose painted pixels lie within the target tolerance of
// it. The layer tests the pixels only inside the element's box, so a thin line or the
// edge of an outline was missed a few pixels beside it; the box test is widened by the
// same tolerance, in screen pixels at every zoom.
import { Intersection, Point as FabricPoint, type Canvas, type FabricObject } from 'fabric';
import { widenCorners } from './geom/targetArea';
import { farFromCorners } from './offscreen';

type AreaTest = (obj: FabricObject, point: FabricPoint) => boolean;

export function widenTargetArea(canvas: Canvas, tolerance: number) {
  const layer = canvas as unknown as { _pointIsInObjectSelectionArea: AreaTest };
  layer._pointIsInObjectSelectionArea = (obj, point) => {
    const by = (tolerance + (obj.padding || 0)) / canvas.getZoom();
    // The widened corners lie within the box of the corners widened by by·√2: a pointer far
    // from it is answered without the polygon, which every element of a large scene would
    // otherwise cost on every move.
    if (farFromCorners(obj, point, by * 1.5)) return false;
    const quad = widenCorners(obj.getCoords(), by).map((p) => new FabricPoint(p.x, p.y));
    return Intersection.isPointInPolygon(point, quad);
  };
}
