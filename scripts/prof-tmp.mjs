import { createServer } from 'vite';
import { chromium } from 'playwright';
const server = await createServer({ configFile: false, root: '/work/main', logLevel: 'warn', server: { host: '127.0.0.1', port: 4319, strictPort: true, hmr: false, watch: null }, optimizeDeps: { include: ['fabric', 'roughjs'] } });
await server.listen();
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
page.on('console', (m) => console.log(m.text()));
await page.goto('http://127.0.0.1:4319/scripts/bench/prof-tmp.html?nocache');
await page.waitForFunction(() => window.__ready, null, { timeout: 200000 });
const cdp = await page.context().newCDPSession(page);
await cdp.send('Profiler.enable');
await cdp.send('Profiler.start');
await page.evaluate(() => window.__go());
await page.waitForFunction(() => window.__bench, null, { timeout: 200000 });
const { profile } = await cdp.send('Profiler.stop');
const self = new Map(); const total = new Map();
const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const parent = new Map(); for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
const key = (n) => `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.split('/').pop().split('?')[0]}:${n.callFrame.lineNumber}`;
for (let i = 0; i < profile.samples.length; i++) {
  const ms = (profile.timeDeltas[i] ?? 0) / 1000; let id = profile.samples[i]; const n = byId.get(id);
  self.set(key(n), (self.get(key(n)) ?? 0) + ms);
  const seen = new Set(); while (id) { const k = key(byId.get(id)); if (!seen.has(k)) { total.set(k, (total.get(k) ?? 0) + ms); seen.add(k); } id = parent.get(id); }
}
const top = (m) => [...m.entries()].sort((a, b) => b[1] - a[1]).slice(0, 30).map(([k, v]) => `${v.toFixed(0).padStart(7)} ms  ${k}`).join('\n');
console.log('SELF\n' + top(self)); console.log('TOTAL\n' + top(total));
await browser.close(); await server.close();
