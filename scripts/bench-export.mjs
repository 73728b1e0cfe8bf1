// Export bench: serves a bench page with Vite, runs it in Debian's Chromium and prints the figures.
// Usage: node scripts/bench-export.mjs
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const port = Number(process.env.BENCH_PORT ?? 4336);
const executablePath = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const server = await createServer({ configFile: false, root, logLevel: 'warn', server: { host: '127.0.0.1', port, strictPort: true } });
await server.listen();
const browser = await chromium.launch({ executablePath, args });
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`http://127.0.0.1:${port}/scripts/bench/export.html`, { timeout: 300000 });
  await page.waitForFunction(() => window.__bench, null, { timeout: 300000 });
  const r = await page.evaluate(() => window.__bench);
  if (r.error) throw new Error(r.error);
  const ms = (n) => `${n.toFixed(0)} ms`;
  const mb = (n) => `${(n / 1e6).toFixed(2)} MB`;
  console.log(`export of a ${r.elements}-element drawing, picture ${r.width} × ${r.height} px at 2x (median of 3)`);
  console.log(`  draw the region (no encoding): ${ms(r.draw)}`);
  console.log(`  PNG at 2x (draw + encode):     ${ms(r.png)}, ${mb(r.pngBytes)}`);
  console.log(`  PDF (2x picture on one page):  ${ms(r.pdf)}, ${mb(r.pdfBytes)}`);
} finally {
  await browser.close();
  await server.close();
}
