// CPU profile on the viewer bench page: loads one size, then profiles `count` full redraws, or
// `count` pan cycles of 40 steps (`pan`), or `count` wheel steps (`zoom`), and prints the
// functions with the most self time.
// Usage: node scripts/bench/viewer-profile.mjs [size] [count] [out.cpuprofile] [redraw|pan|zoom]
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { benchShell } from './runPage.mjs';

const [size = '10000', count = '5', out, mode = 'redraw'] = process.argv.slice(2);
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
  const n = Number(count);
  const run = {
    redraw: () => page.evaluate((k) => Array.from({ length: k }, () => window.__fullRedraw()), n),
    pan: () => page.evaluate((k) => window.__panFrames(k), n),
    zoom: () => page.evaluate((k) => window.__zoomFrames(k), n),
  }[mode];
  if (!run) throw new Error(`unknown mode ${mode}`);
  // Once unprofiled, so that the profile shows warm code.
  await (mode === 'redraw' ? page.evaluate(() => window.__fullRedraw()) : mode === 'pan' ? page.evaluate(() => window.__panFrames(1)) : page.evaluate(() => window.__zoomFrames(20)));
  await cdp.send('Profiler.start');
  const times = await run();
  const { profile } = await cdp.send('Profiler.stop');
  if (out) writeFileSync(out, JSON.stringify(profile));
  const sorted = [...times].sort((a, b) => a - b);
  const q = (x) => sorted[Math.min(sorted.length - 1, Math.floor(x * sorted.length))].toFixed(1);
  console.log(`${mode} ms: ${times.length} samples, median ${q(0.5)}, p95 ${q(0.95)}, max ${sorted[sorted.length - 1].toFixed(1)}`);
  const self = new Map();
  const dt = profile.timeDeltas;
  const byId = new Map(profile.nodes.map((nd) => [nd.id, nd]));
  const total = dt.reduce((a, b) => a + b, 0);
  profile.samples.forEach((id, i) => {
    const nd = byId.get(id);
    const f = nd.callFrame;
    const key = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`;
    self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0));
  });
  console.log(`profiled ${(total / 1000).toFixed(0)} ms`);
  for (const [k, v] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 40)) console.log(`${(v / 1000).toFixed(1).padStart(8)} ms ${(100 * v / total).toFixed(1).padStart(5)}%  ${k}`);
} finally {
  await browser.close();
  await server.close();
}
