// CPU profile of wheel zoom steps on the viewer bench page: loads one size, turns the wheel in
// bursts at the middle of the view, prints each step's frame time and the functions with the
// most self time. Usage: node scripts/bench/zoom-profile.mjs [size] [steps] [in]
// (`in`: every step zooms in, rather than ten in and ten out by turns)
import { createServer } from 'vite';
import { chromium } from 'playwright';
import { fileURLToPath } from 'node:url';
import { benchShell } from './runPage.mjs';

const [size = '1000', steps = '40', only] = process.argv.slice(2);
const root = fileURLToPath(new URL('../..', import.meta.url));
const server = await createServer({
  configFile: false, root, logLevel: 'warn', plugins: [benchShell('viewer', { width: 1600, height: 1000 }, true)],
  server: { host: '127.0.0.1', port: 4341, strictPort: false, hmr: false, watch: null },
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
  await cdp.send('Profiler.start');
  const times = await page.evaluate(async ([n, inOnly]) => {
    const el = document.querySelector('.upper-canvas');
    const r = el.getBoundingClientRect();
    const raf = () => new Promise((res) => requestAnimationFrame(res));
    const out = [];
    for (let i = 0; i < n; i++) {
      const t = performance.now();
      const deltaY = inOnly || i % 20 < 10 ? -40 : 40;
      el.dispatchEvent(new WheelEvent('wheel', { deltaY, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2, bubbles: true, cancelable: true }));
      await raf();
      await raf();
      out.push(performance.now() - t);
    }
    return out;
  }, [Number(steps), only === 'in']);
  const { profile } = await cdp.send('Profiler.stop');
  console.log('wheel step ms:', times.map((t) => t.toFixed(0)).join(' '));
  const self = new Map();
  const dt = profile.timeDeltas;
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const total = dt.reduce((a, b) => a + b, 0);
  profile.samples.forEach((id, i) => {
    const f = byId.get(id).callFrame;
    const key = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`;
    self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0));
  });
  for (const [k, v] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 30)) console.log(`${(v / 1000).toFixed(1).padStart(8)} ms ${(100 * v / total).toFixed(1).padStart(5)}%  ${k}`);
} finally {
  await browser.close();
  await server.close();
}
