/** Dash pattern of a line style at stroke width w; undefined means solid. */
export function dashPattern(lineStyle: string, w: number): number[] | undefined {
  switch (lineStyle) {
    case 'dashed':
      return [3 * w, 2 * w];
    case 'dotdash':
      return [3 * w, 2 * w, 0.5 * w, 2 * w];
    case 'dotted':
      return [0.5 * w, 2 * w];
    default:
      return undefined;
  }
}
