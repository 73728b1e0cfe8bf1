// The DXF export in the main code; the writer itself loads on first use.
import type { StaticCanvas } from 'fabric';
import { downloadFile } from './download';

export async function exportDXF(canvas: StaticCanvas, baseName: string): Promise<{ exported: number; skipped: number }> {
  const { buildDXF } = await import('./dxfBuild');
  const { text, exported, skipped } = buildDXF(canvas);
  downloadFile(new Blob([text], { type: 'application/dxf' }), `${baseName}.dxf`);
  return { exported, skipped };
}
