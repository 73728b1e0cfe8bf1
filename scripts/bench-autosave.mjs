// Autosave bench: serves a bench page with Vite, runs it in Debian's Chromium and prints the figures.
// Usage: node scripts/bench-autosave.mjs
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const port = Number(process.env.BENCH_PORT ?? 4324);
const executablePath = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const server = await createServer({ configFile: false, root, logLevel: 'warn', server: { host: '127.0.0.1', port, strictPort: true } });
await server.listen();
const browser = await chromium.launch({ executablePath, args });
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`http://127.0.0.1:${port}/scripts/bench/autosave.html`, { timeout: 180000 });
  await page.waitForFunction(() => window.__bench, null, { timeout: 180000 });
  const r = await page.evaluate(() => window.__bench);
  if (r.error) throw new Error(r.error);
  const ms = (n) => `${n.toFixed(1)} ms`;
  console.log(`autosave of a ${r.elements}-element scene (median of 5)`);
  console.log(`  build record (toSceneJSON): ${ms(r.build)}`);
  console.log(`  thumbnail (240 px):         ${ms(r.thumb)} (one run: bounds ${ms(r.boundsMs)}, render ${ms(r.renderMs)}, PNG ${ms(r.encodeMs)})`);
  console.log(`  write list (${(r.bytes / 1e6).toFixed(2)} MB UTF-16${r.written ? '' : ', WRITE FAILED'}): ${ms(r.write)}`);
  console.log(`  whole saveCurrentScene:     ${ms(r.whole)}`);
} finally {
  await browser.close();
  await server.close();
}
