// The viewer bench page with one size loaded and held (`?hold`), in Debian's headless Chromium,
// for the profiling and tracing scripts: runs `use(page, browser)` on it, then closes both.
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { fileURLToPath } from 'node:url';
import { benchShell } from './runPage.mjs';

export async function withHeldViewer(size, port, use) {
  const root = fileURLToPath(new URL('../..', import.meta.url));
  const server = await createServer({
    configFile: false, root, logLevel: 'warn', plugins: [benchShell('viewer', { width: 1600, height: 1000 }, true)],
    server: { host: '127.0.0.1', port, strictPort: false, hmr: false, watch: null },
    optimizeDeps: { entries: ['scripts/bench/viewer-page.ts'], include: ['fabric', 'roughjs'] },
  });
  await server.listen();
  const served = server.httpServer.address().port;
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu', '--js-flags=--expose-gc'] });
  try {
    const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.goto(`http://127.0.0.1:${served}/scripts/bench/viewer.html?sizes=${size}&hold`);
    await page.waitForFunction(() => window.__bench, null, { timeout: 600000 });
    return await use(page, browser);
  } finally {
    await browser.close();
    await server.close();
  }
}
