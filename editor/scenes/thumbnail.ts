// The drawing's small picture for the scene views.
import type { Canvas } from 'fabric';
import { contentBounds } from '../export/canvasRegions';
import { renderRegionCanvas } from '../export/render';
import { thumbnailSize } from './bounds';

export { contentBounds };

/** At most 240 pixels on its longer side, whatever the view's zoom and pan; '' when it cannot be drawn. */
export function makeThumbnail(canvas: Canvas): string {
  try {
    const region = contentBounds(canvas);
    return renderRegionCanvas(canvas, region, thumbnailSize(region).factor).toDataURL('image/png');
  } catch {
    return '';
  }
}
