// A bench page of scripts/bench/ with one size loaded and held (`?hold`), in Debian's headless
// Chromium, for the profiling and tracing scripts: runs `use(page, browser)` on it, then closes both.
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { fileURLToPath } from 'node:url';
import { benchShell } from './runPage.mjs';

/** The bench page `name` (scripts/bench/<name>-page.ts) at `query`, once it has left `window.__bench`. */
export async function withHeldPage(name, query, port, use, handFont = false) {
  const root = fileURLToPath(new URL('../..', import.meta.url));
  const server = await createServer({
    configFile: false, root, logLevel: 'warn', plugins: [benchShell(name, { width: 1600, height: 1000 }, handFont)],
    server: { host: '127.0.0.1', port, strictPort: false, hmr: false, watch: null },
    optimizeDeps: { entries: [`scripts/bench/${name}-page.ts`], include: ['fabric', 'roughjs'] },
  });
  await server.listen();
  const served = server.httpServer.address().port;
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu', '--js-flags=--expose-gc'] });
  try {
    const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await page.goto(`http://127.0.0.1:${served}/scripts/bench/${name}.html${query}`);
    await page.waitForFunction(() => window.__bench, null, { timeout: 600000 });
    return await use(page, browser);
  } finally {
    await browser.close();
    await server.close();
  }
}

export function withHeldViewer(size, port, use) {
  return withHeldPage('viewer', `?sizes=${size}&hold`, port, use, true);
}

/**
 * Ten frames of a pan by 3 px to and fro on the engine at `window.__engine` (or, with `app`, the
 * built page's), each timed from the view's change to the next drawn frame.
 */
export function panFrames(page, app = false) {
  return page.evaluate(async (onApp) => {
    const c = (onApp ? window.__plotch.engine : window.__engine).canvas;
    const out = [];
    for (let k = 0; k < 10; k++) {
      const t = performance.now();
      const v = [...c.viewportTransform];
      v[4] += k % 2 ? -3 : 3;
      c.setViewportTransform(v);
      await new Promise((r) => requestAnimationFrame(r));
      out.push(performance.now() - t);
    }
    return out;
  }, app);
}
