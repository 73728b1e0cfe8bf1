// Whether a drawing surface really holds every pixel it was made with.

/**
 * A canvas beyond the browser's size or area limit may still hand out a context that draws
 * nothing and reads back nothing: paint the far corner and read it.
 */
export function backsEveryPixel(ctx: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D, width: number, height: number): boolean {
  try {
    ctx.fillStyle = '#000';
    ctx.fillRect(width - 1, height - 1, 1, 1);
    const painted = ctx.getImageData(width - 1, height - 1, 1, 1).data[3] === 255;
    ctx.clearRect(width - 1, height - 1, 1, 1);
    return painted;
  } catch {
    return false;
  }
}
