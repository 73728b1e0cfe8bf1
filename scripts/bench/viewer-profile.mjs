// CPU profile of full redraws on the viewer bench page: loads one size, then times and profiles
// `count` full redraws, and prints the functions with the most self time.
// Usage: node scripts/bench/viewer-profile.mjs [size] [count] [out.cpuprofile]
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { benchShell } from './runPage.mjs';

const [size = '10000', count = '5', out] = process.argv.slice(2);
const root = fileURLToPath(new URL('../..', import.meta.url));
const server = await createServer({
  configFile: false, root, logLevel: 'warn', plugins: [benchShell('viewer', { width: 1600, height: 1000 }, true)],
  server: { host: '127.0.0.1', port: 4340, strictPort: false, hmr: false, watch: null },
  optimizeDeps: { entries: ['scripts/bench/viewer-page.ts'], include: ['fabric', 'roughjs'] },
});
await server.listen();
const port = server.httpServer.address().port;
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu', '--js-flags=--expose-gc'] });
try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(`http://127.0.0.1:${port}/scripts/bench/viewer.html?sizes=${size}&hold`);
  await page.waitForFunction(() => window.__bench, null, { timeout: 600000 });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await page.evaluate(() => window.__fullRedraw());
  await cdp.send('Profiler.start');
  const times = await page.evaluate((n) => Array.from({ length: n }, () => window.__fullRedraw()), Number(count));
  const { profile } = await cdp.send('Profiler.stop');
  if (out) writeFileSync(out, JSON.stringify(profile));
  console.log('full redraw ms:', times.map((t) => t.toFixed(1)).join(' '));
  const self = new Map();
  const dt = profile.timeDeltas;
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const total = dt.reduce((a, b) => a + b, 0);
  profile.samples.forEach((id, i) => {
    const n = byId.get(id);
    const f = n.callFrame;
    const key = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`;
    self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0));
  });
  for (const [k, v] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 40)) console.log(`${(v / 1000).toFixed(1).padStart(8)} ms ${(100 * v / total).toFixed(1).padStart(5)}%  ${k}`);
} finally {
  await browser.close();
  await server.close();
}
