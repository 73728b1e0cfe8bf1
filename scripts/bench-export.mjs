// Export bench: the page's own way (drawn and encoded on the page's thread, as Copy as PNG,
// Print and every fallback make it) and the way the export files are made, painted in bands by
// workers, in turns in one run.
// Usage: node scripts/bench-export.mjs
import { runBenchPage } from './bench/runPage.mjs';

const r = await runBenchPage('export', { timeout: 300000, port: 4336 });
const ms = (n) => `${n.toFixed(0)} ms`;
const mb = (n) => `${(n / 1e6).toFixed(2)} MB`;
const verdict = (v, target) => `target < ${target} ms: ${v < target ? 'met' : 'MISSED'}`;
console.log(`export of a ${r.elements}-element drawing, picture ${r.width} × ${r.height} px at 2x (median of 3)`);
console.log(`  draw the region (no encoding), page:   ${ms(r.draw)}`);
console.log(`  PNG at 2x, page (draw + encode):       ${ms(r.png)}, ${mb(r.pngBytes)}   ${verdict(r.png, 800)}`);
console.log(`  PNG at 2x, painted in bands (export):  ${ms(r.pngBands)}, ${mb(r.pngBandBytes)}   ${verdict(r.pngBands, 800)} (runs: ${r.pngBandRuns.map((x) => x.toFixed(0)).join(", ")})`);
console.log(`  PDF, page (2x picture on one page):    ${ms(r.pdf)}, ${mb(r.pdfBytes)}   ${verdict(r.pdf, 1500)}`);
console.log(`  PDF, painted in bands (export):        ${ms(r.pdfBands)}, ${mb(r.pdfBandBytes)}   ${verdict(r.pdfBands, 1500)}`);
const s = r.split;
console.log(`  where the page's way spends its time (one run): record ${ms(s.record)}, raster ${ms(s.raster)}, read every pixel ${ms(s.read)}, PNG encode ${ms(s.encode)}; PDF rows read + split + deflate ${ms(s.pdfRows)}, PDF writer ${ms(s.pdfWriter)}`);
const b = (x) => `records on the page ${ms(x.records)}, handing them over ${ms(x.posted)}, bands ${ms(x.bands)} (slowest band: paint + read ${ms(x.paint)}, encode ${ms(x.encode)})`;
console.log(`  where the banded way spends its time (last run): PNG ${b(r.pngSplit)}; PDF ${b(r.pdfSplit)}, PDF writer ${ms(r.pdfSplit.writer)}`);
