// Tools bench: serves a bench page with Vite, runs it in Debian's Chromium and prints the figures.
// Usage: node scripts/bench-tools.mjs
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const port = Number(process.env.BENCH_PORT ?? 4314);
const executablePath = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const server = await createServer({ configFile: false, root, logLevel: 'warn', server: { host: '127.0.0.1', port, strictPort: true } });
await server.listen();
const browser = await chromium.launch({ executablePath, args });
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`http://127.0.0.1:${port}/scripts/bench/tools.html`);
  await page.waitForFunction(() => window.__bench, null, { timeout: 120000 });
  const r = await page.evaluate(() => window.__bench);
  const ms = (n) => `${n.toFixed(1)} ms`;
  console.log('hand-drawn shapes: 1,000 built with makeShape and added (then one full render)');
  console.log(`  rectangles, level 1:  build ${ms(r.rect1.built)}, with render ${ms(r.rect1.rendered)}`);
  console.log(`  rectangles, level 2:  build ${ms(r.rect2.built)}, with render ${ms(r.rect2.rendered)}`);
  console.log(`  ellipses, level 2:    build ${ms(r.ellipse2.built)}, with render ${ms(r.ellipse2.rendered)}`);
  console.log(`pencil stroke: ${r.pencil.received} points received`);
  console.log(`  point rule per move:  median ${r.pencil.moveMedian.toFixed(3)} ms, max ${r.pencil.moveMax.toFixed(2)} ms`);
  console.log(`  endPencil (simplify, ribbon, commit): ${ms(r.pencil.finish)}, ${r.pencil.kept} points kept`);
} finally {
  await browser.close();
  await server.close();
}
