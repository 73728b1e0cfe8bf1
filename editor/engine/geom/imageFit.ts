export interface CropInsets {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export const IMAGE_MAX_SIDE = 800;

/**
 * Longest side, in pixels, of the bitmap a picture is drawn from: four pixels a scene unit at the
 * largest inserted size, what a 4x export or a 400% zoom of such a picture shows. The stored
 * picture keeps every pixel it came with; only its drawing is made from fewer.
 */
export const SHOWN_MAX_SIDE = IMAGE_MAX_SIDE * 4;

/** Uniform scale that brings the longest side down to the limit; never enlarges. */
export function fitScale(w: number, h: number, max = IMAGE_MAX_SIDE): number {
  const l = Math.max(w || 1, h || 1);
  return l > max ? max / l : 1;
}

/** Whole-pixel size of the bitmap a W × H picture is drawn from: its own, or scaled down to fit. */
export function shownSize(w: number, h: number): { width: number; height: number } {
  const s = fitScale(w, h, SHOWN_MAX_SIDE);
  return s === 1 ? { width: w, height: h } : { width: Math.max(1, Math.round(w * s)), height: Math.max(1, Math.round(h * s)) };
}

const clampInset = (v: number) => (Number.isFinite(v) ? Math.min(0.45, Math.max(0, v)) : 0);

export function clampInsets(i: Partial<CropInsets>): CropInsets {
  return {
    top: clampInset(i.top ?? 0),
    right: clampInset(i.right ?? 0),
    bottom: clampInset(i.bottom ?? 0),
    left: clampInset(i.left ?? 0),
  };
}

/** Visible part of a W × H bitmap after cutting the insets away, always from the whole picture. */
export function cropRegion(W: number, H: number, insets: CropInsets) {
  return {
    cropX: W * insets.left,
    cropY: H * insets.top,
    width: W * (1 - insets.left - insets.right),
    height: H * (1 - insets.top - insets.bottom),
  };
}
