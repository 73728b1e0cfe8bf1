// Export bench.
// Usage: node scripts/bench-export.mjs
import { runBenchPage } from './bench/runPage.mjs';

const r = await runBenchPage('export', { timeout: 300000, port: 4336 });
const ms = (n) => `${n.toFixed(0)} ms`;
const mb = (n) => `${(n / 1e6).toFixed(2)} MB`;
console.log(`export of a ${r.elements}-element drawing, picture ${r.width} × ${r.height} px at 2x (median of 3)`);
console.log(`  draw the region (no encoding): ${ms(r.draw)}`);
console.log(`  PNG at 2x (draw + encode):     ${ms(r.png)}, ${mb(r.pngBytes)}   target < 800 ms: ${r.png < 800 ? 'met' : 'MISSED'}`);
console.log(`  PDF (2x picture on one page):  ${ms(r.pdf)}, ${mb(r.pdfBytes)}   target < 1500 ms: ${r.pdf < 1500 ? 'met' : 'MISSED'}`);
console.log(`  PDF from the PNG, as before:   ${ms(r.pdfFromPng)}, ${mb(r.pdfFromPngBytes)} (one run)`);
const s = r.split;
console.log(`  where the main-thread way's time goes (one run): record ${ms(s.record)}, raster ${ms(s.raster)}, read every pixel ${ms(s.read)}, PNG encode ${ms(s.encode)}; PDF rows read + split + deflate ${ms(s.pdfRows)}, PDF writer ${ms(s.pdfWriter)}`);
