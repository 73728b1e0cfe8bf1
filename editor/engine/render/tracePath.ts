// The one way path commands are traced, on a context or a `Path2D`, wherever a path is drawn.

/**
 * Traces path commands (letters, then their numbers in order), each point offset by (l, t), on a
 * context's path or a `Path2D`: the same calls, with the same sums, as the canvas layer makes.
 */
export function tracePath(ctx: CanvasPath, letters: string, v: readonly number[], l: number, t: number) {
  let k = 0;
  for (let i = 0; i < letters.length; i++) {
    switch (letters[i]) {
      case 'L':
        ctx.lineTo(v[k] + l, v[k + 1] + t);
        k += 2;
        break;
      case 'M':
        ctx.moveTo(v[k] + l, v[k + 1] + t);
        k += 2;
        break;
      case 'C':
        ctx.bezierCurveTo(v[k] + l, v[k + 1] + t, v[k + 2] + l, v[k + 3] + t, v[k + 4] + l, v[k + 5] + t);
        k += 6;
        break;
      case 'Q':
        ctx.quadraticCurveTo(v[k] + l, v[k + 1] + t, v[k + 2] + l, v[k + 3] + t);
        k += 4;
        break;
      case 'Z':
        ctx.closePath();
        break;
    }
  }
}
