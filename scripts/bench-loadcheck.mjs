// Start-up and save figures of the built page (DIST, default dist) on stored scenes the load check
// meets: "marks" (a text under 100,000 combining marks), "name" (a scene name of 20,000 marks),
// "pathtext" (a path given as 4.5 MB of text, a million commands). Usage: node scripts/bench-loadcheck.mjs [DIST] KIND
import { chromium } from 'playwright';
import { spawn } from 'node:child_process';
const args = process.argv.slice(2);
const kind = args.pop();
const dist = args[0] ?? 'dist';
const port = 47000 + Math.floor(Math.random() * 1000);
const srv = spawn('npx', ['vite', 'preview', '--host', '127.0.0.1', '--port', String(port), '--strictPort', '--bypass-lock', '--outDir', dist], { detached: true, cwd: new URL('..', import.meta.url).pathname, stdio: ['ignore', 'ignore', 'inherit'] });
for (let i = 0; i < 100; i++) { try { await fetch(`http://127.0.0.1:${port}/`); break; } catch { await new Promise((r) => setTimeout(r, 300)); } }
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
function scene(objects) { return { id: 'sceneAAA', name: kind === 'name' ? 'n' + '\u0301'.repeat(20000) : 'S', created: 1, modified: 1, scene: { version: '7.3.1', objects, background: 'transparent' }, gridMode: 'dot', gridSize: 10, background: 'quarn', scale: null }; }
let objects = [];
if (kind === 'marks') objects = [{ type: 'IText', left: 300, top: 300, text: 'a' + '\u0301'.repeat(100000), fontSize: 20, fill: '#ffffff' }];
if (kind === 'pathtext') {
  const n = 1000000; let s = '';
  const parts = ['M0 0']; const steps = ['l1 0', 'l0 1', 'l-1 0', 'l0 -1'];
  for (let i = 1; i < n; i++) parts.push(steps[i % 4]);
  s = parts.join('');
  objects = [{ type: 'Path', left: 300, top: 300, path: s, stroke: '#ffffff', fill: '', strokeWidth: 1 }];
}
const rec = scene(objects);
await page.addInitScript((t) => {
  if (!sessionStorage.getItem('seeded')) { localStorage.setItem('quarnplotch:scenes', t); localStorage.setItem('quarnplotch:activeScene', 'sceneAAA'); sessionStorage.setItem('seeded', '1'); }
  window.__tasks = [];
  new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__tasks.push(e.duration); }).observe({ type: 'longtask', buffered: true });
}, JSON.stringify([rec]));
const t0 = Date.now();
await page.goto(`http://127.0.0.1:${port}/`);
await page.locator('#app[data-startup="done"]').waitFor({ state: 'attached', timeout: 300000 });
await page.waitForTimeout(1500);
const start = Date.now() - t0;
const tasks = await page.evaluate(() => window.__tasks.splice(0));
const out = { kind, startMs: start, longest: Math.round(Math.max(0, ...tasks)), count: await page.evaluate(() => window.__plotch.engine.count()) };
if (kind !== 'marks' && kind !== 'name') {
  await page.keyboard.press('r');
  await page.mouse.move(100, 600); await page.mouse.down(); await page.mouse.move(200, 700, { steps: 4 }); await page.mouse.up();
  await page.waitForTimeout(2500);
  const t2 = await page.evaluate(() => window.__tasks.splice(0));
  out.editLongest = Math.round(Math.max(0, ...t2));
  out.stored = (await page.evaluate(() => localStorage.getItem('quarnplotch:scenes').length));
}
console.log(JSON.stringify(out));
await browser.close(); process.kill(-srv.pid);
