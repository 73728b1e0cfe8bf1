// Connector bench: serves a bench page with Vite, runs it in Debian's Chromium and prints the figures.
// Usage: node scripts/bench-diagram.mjs
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const port = Number(process.env.BENCH_PORT ?? 4313);
const executablePath = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const server = await createServer({ configFile: false, root, logLevel: 'warn', server: { host: '127.0.0.1', port, strictPort: true } });
await server.listen();
const browser = await chromium.launch({ executablePath, args });
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`http://127.0.0.1:${port}/scripts/bench/diagram.html`);
  const result = await page.evaluate(() => window.__bench);
  console.log('connectors: 1,000 shapes + 1,000 bound arrows');
  console.log(`  elements on canvas:                 ${result.elements}`);
  console.log(`  updateConnectors, one shape dragged: median ${result.dragPassMedianMs.toFixed(2)} ms, max ${result.dragPassMaxMs.toFixed(2)} ms`);
  console.log(`  updateConnectors, nothing moved:     median ${result.idlePassMedianMs.toFixed(2)} ms`);
} finally {
  await browser.close();
  await server.close();
}
