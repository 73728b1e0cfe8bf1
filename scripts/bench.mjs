// Engine bench: serves a bench page with Vite, runs it in Debian's headless Chromium and prints the figures.
// Usage: npm run bench
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { fileURLToPath } from 'node:url';
import { cpus, loadavg } from 'node:os';

const root = fileURLToPath(new URL('..', import.meta.url));
const port = Number(process.env.BENCH_PORT ?? 4311);
const executablePath = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--enable-precise-memory-info', '--js-flags=--expose-gc'];

// No watcher and no HMR: the tree changes under other work, and a reload would restart the run.
const server = await createServer({
  configFile: false, root, logLevel: 'warn',
  server: { host: '127.0.0.1', port, strictPort: true, hmr: false, watch: null },
  optimizeDeps: { entries: ['scripts/bench/engine.html'], include: ['fabric', 'roughjs'] },
});
await server.listen();
const browser = await chromium.launch({ executablePath, args });
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  page.on('console', (m) => (m.type() === 'error' || process.env.BENCH_VERBOSE) && console.error('page:', m.text()));
  page.on('response', (r) => r.status() >= 400 && console.error('missing:', r.url()));
  await page.goto(`http://127.0.0.1:${port}/scripts/bench/engine.html`);
  await page.waitForFunction(() => window.__bench, null, { timeout: Number(process.env.BENCH_TIMEOUT ?? 300000) });
  const results = await page.evaluate(() => window.__bench);
  const ms = (n) => `${n.toFixed(1)} ms`.padStart(10);
  console.log('engine bench: mixed scenes (rectangles, ellipses, paths, texts, groups), headless Chromium, 1280 x 800');
  // Figures scale with whatever else the machine runs: say how busy it was.
  console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end of the run`);
  console.log('  elements   load       write      commit     pan median  pan p95    heap after load  scene text');
  for (const r of results) {
    const heap = r.heapMB === null ? 'n/a' : `${r.heapMB.toFixed(1)} MB`;
    console.log(`  ${String(r.size).padStart(8)} ${ms(r.load)} ${ms(r.write)} ${ms(r.commit)} ${ms(r.panMedian)} ${ms(r.panP95)}   ${heap.padStart(10)}      ${r.textMB.toFixed(1)} MB`);
  }
  const big = results.find((r) => r.size === 10000);
  const mid = results.find((r) => r.size === 5000);
  console.log(`targets: load of 10,000 <= 1000 ms: ${big.load <= 1000 ? 'met' : 'missed'} (${big.load.toFixed(0)} ms); ` +
    `pan p95 at 5,000 <= 16.7 ms: ${mid.panP95 <= 16.7 ? 'met' : 'missed'} (${mid.panP95.toFixed(1)} ms)`);
} finally {
  await browser.close();
  await server.close();
}
