// Real-world size labels from a scale reference (real units per scene unit).

export interface ScaleRatio {
  rx: number;
  ry: number;
}

/** Two decimals at most, halves upwards; whole numbers without a point. */
export function formatScaleNumber(v: number): string {
  const r = Math.round(v * 100) / 100;
  if (Number.isInteger(r)) return String(r === 0 ? 0 : r);
  return r.toFixed(2).replace(/0+$/, '').replace(/\.$/, '');
}

export function scaleLabelText(w: number, h: number, scale: ScaleRatio | null): string | null {
  if (!scale) return null;
  return '~ ' + formatScaleNumber(w * scale.rx) + ' \u00d7 ' + formatScaleNumber(h * scale.ry);
}

const positive = (v: number) => Number.isFinite(v) && v > 0;

/** The ratio a box of w × h scene units of the given real size gives; null when any size is unusable. */
export function scaleFromDims(w: number, h: number, realW: number, realH: number): ScaleRatio | null {
  if (!positive(w) || !positive(h) || !positive(realW) || !positive(realH)) return null;
  return { rx: realW / w, ry: realH / h };
}
