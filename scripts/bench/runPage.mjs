// Serves a bench page of scripts/bench/ with Vite, runs it in Debian's headless
// Chromium and answers what the page leaves in `window.__bench`.
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));
const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--enable-precise-memory-info', '--js-flags=--expose-gc'];

export async function runBenchPage(name, { port, timeout = 300000, optimizeDeps, viewport = { width: 1280, height: 800 }, query = '', inspect } = {}) {
  const listenPort = Number(process.env.BENCH_PORT ?? port);
  // No watcher and no HMR: a change in the tree would reload the page mid-run.
  const server = await createServer({
    configFile: false, root, logLevel: 'warn',
    // Another bench of the machine may hold the port: the next free one serves as well.
    server: { host: '127.0.0.1', port: listenPort, strictPort: false, hmr: false, watch: null },
    ...(optimizeDeps ? { optimizeDeps } : {}),
  });
  await server.listen();
  const servedPort = server.httpServer.address().port;
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: chromiumArgs });
  try {
    const page = await browser.newPage({ viewport });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    // A missing file is reported once, with its address, by the response handler.
    page.on('console', (m) => ((m.type() === 'error' && !m.text().startsWith('Failed to load resource')) || process.env.BENCH_VERBOSE) && console.error('page:', m.text()));
    page.on('response', (r) => r.status() >= 400 && !r.url().endsWith('/favicon.ico') && console.error('missing:', r.url()));
    await page.goto(`http://127.0.0.1:${servedPort}/scripts/bench/${name}.html${query}`, { timeout });
    await page.waitForFunction(() => window.__bench, null, { timeout: Number(process.env.BENCH_TIMEOUT ?? timeout) });
    const result = await page.evaluate(() => window.__bench);
    if (result && result.error) throw new Error(result.error);
    // A bench may look further into the page (a heap snapshot) before it closes.
    return inspect ? { ...result, ...(await inspect(page)) } : result;
  } finally {
    await browser.close();
    await server.close();
  }
}
