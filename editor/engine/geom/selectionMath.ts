// Arithmetic of the selection commands: align moves and the screen box of a selection.
import type { BBox } from './point';

/** The move of each box that aligns it with the others; an unknown kind moves nothing. */
export function alignMoves(boxes: readonly BBox[], kind: string): { dx: number; dy: number }[] {
  const L = Math.min(...boxes.map((b) => b.left));
  const R = Math.max(...boxes.map((b) => b.left + b.width));
  const T = Math.min(...boxes.map((b) => b.top));
  const B = Math.max(...boxes.map((b) => b.top + b.height));
  const cx = (L + R) / 2;
  const cy = (T + B) / 2;
  return boxes.map((b) => {
    switch (kind) {
      case 'left':
        return { dx: L - b.left, dy: 0 };
      case 'right':
        return { dx: R - (b.left + b.width), dy: 0 };
      case 'top':
        return { dx: 0, dy: T - b.top };
      case 'bottom':
        return { dx: 0, dy: B - (b.top + b.height) };
      case 'centerH':
        return { dx: cx - (b.left + b.width / 2), dy: 0 };
      case 'centerV':
        return { dx: 0, dy: cy - (b.top + b.height / 2) };
      default:
        return { dx: 0, dy: 0 };
    }
  });
}

export interface ScreenBox {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** A scene box in client coordinates, for zoom z, pan and the drawing area's client corner. */
export function sceneBoxToClient(
  box: BBox,
  z: number,
  panX: number,
  panY: number,
  hostX: number,
  hostY: number,
): ScreenBox {
  return {
    left: hostX + box.left * z + panX,
    right: hostX + (box.left + box.width) * z + panX,
    top: hostY + box.top * z + panY,
    bottom: hostY + (box.top + box.height) * z + panY,
  };
}
