// The export subsystem's public face.
export {
  ExportRefused, copyDrawingImage, countFrames, printEngineDrawing, reportRefusal, runExport, runFrameExport, type ExportEngine,
} from './exportCommands';
export { areaRegion, contentBounds, selectionBounds, type ExportArea } from './canvasRegions';
export { copyImageToClipboard, exportPDF, exportPNG, exportSVG, printDrawing } from './imageExport';
export { downloadFile } from './download';
export { renderRegion, withBackground } from './render';
export { exportDXF } from './dxfExport';
export { exportFramesPDF, exportFramesPNG, exportFramesPPTX, listFrames, renderFrameRegion, type FrameRecord } from './frames';
export type { ExportRegion } from './region';
export type { ExportAreaChoice, ExportFormat, ExportOptions, ExportResolution, FrameExportKind } from './exportOptions';
