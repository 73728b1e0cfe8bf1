// A quick reject for the canvas layer's on-screen test, which every render runs for every
// element: an element whose corners' box misses the view cannot be on screen, and the layer's
// own test spends most of a frame on polygon intersections for exactly those elements.
import { FabricObject } from 'fabric';

/** The canvas layer's own test, kept for the elements the quick reject lets through. */
export const layerIsOnScreen = FabricObject.prototype.isOnScreen;

FabricObject.prototype.isOnScreen = function (this: FabricObject): boolean {
  const canvas = this.canvas;
  if (!canvas) return false;
  const { tl, br } = canvas.vptCoords;
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const p of this.getCoords()) {
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  if (maxX < tl.x || minX > br.x || maxY < tl.y || minY > br.y) return false;
  return layerIsOnScreen.call(this);
};
