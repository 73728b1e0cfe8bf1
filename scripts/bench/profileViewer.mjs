// The viewer bench page held open for profiling: a server of the page, a browser at the page with
// one size loaded and kept, and a CPU profile's functions with the most self time.
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { fileURLToPath } from 'node:url';
import { benchShell } from './runPage.mjs';

/** Runs `use(page, cdp)` on the viewer page with `size` elements loaded and kept; closes all after. */
export async function withViewerPage(size, port, use) {
  const root = fileURLToPath(new URL('../..', import.meta.url));
  const server = await createServer({
    configFile: false, root, logLevel: 'warn', plugins: [benchShell('viewer', { width: 1600, height: 1000 }, true)],
    server: { host: '127.0.0.1', port, strictPort: false, hmr: false, watch: null },
    optimizeDeps: { entries: ['scripts/bench/viewer-page.ts'], include: ['fabric', 'roughjs'] },
  });
  await server.listen();
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu', '--js-flags=--expose-gc'] });
  try {
    const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.goto(`http://127.0.0.1:${server.httpServer.address().port}/scripts/bench/viewer.html?sizes=${size}&hold`);
    await page.waitForFunction(() => window.__bench, null, { timeout: 600000 });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    return await use(page, cdp);
  } finally {
    await browser.close();
    await server.close();
  }
}

/** Prints the `count` functions of the profile with the most self time. */
export function printSelfTimes(profile, count) {
  const self = new Map();
  const dt = profile.timeDeltas;
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const total = dt.reduce((a, b) => a + b, 0);
  profile.samples.forEach((id, i) => {
    const f = byId.get(id).callFrame;
    const key = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`;
    self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0));
  });
  for (const [k, v] of [...self].sort((a, b) => b[1] - a[1]).slice(0, count)) console.log(`${(v / 1000).toFixed(1).padStart(8)} ms ${(100 * v / total).toFixed(1).padStart(5)}%  ${k}`);
}
