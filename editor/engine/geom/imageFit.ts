export interface CropInsets {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export const IMAGE_MAX_SIDE = 800;

/** Uniform scale that brings the longest side down to the limit; never enlarges. */
export function fitScale(w: number, h: number, max = IMAGE_MAX_SIDE): number {
  const l = Math.max(w || 1, h || 1);
  return l > max ? max / l : 1;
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
