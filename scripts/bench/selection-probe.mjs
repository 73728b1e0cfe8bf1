// Select all and letting go on the built page, as a user does them: loads the selection bench's
// mixed workload into the page's engine, then presses Ctrl+A, Escape, Ctrl+A and clicks empty
// ground, and prints for each the time from the input to the next drawn frame and the longest
// task on the way; then ten frames of a pan with every element selected.
// With PROFILE=1, the functions with the most self and total time in each step.
// Usage: node scripts/bench/selection-probe.mjs [size] [dist folder, built with `npx vite build --outDir`]
import { preview } from 'vite';
import { chromium } from 'playwright';
import { fileURLToPath } from 'node:url';
import { panFrames, withHeldPage } from './heldViewer.mjs';
import { profileTop } from './profileTop.mjs';

const [size = '10000', dist = 'dist'] = process.argv.slice(2);
const root = fileURLToPath(new URL('../..', import.meta.url));
const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

/** The selection bench's scene text at `size`, as its held page made it. */
const sceneText = () => withHeldPage('selection', `?sizes=${size}&hold`, 4364, (page) => page.evaluate(() => window.__sceneText));

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
const server = await preview({ root, logLevel: 'warn', build: { outDir: dist }, preview: { host: '127.0.0.1', port: 4366, strictPort: false } });
try {
  const text = await sceneText();
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(server.resolvedUrls.local[0]);
  await page.locator('#app[data-startup="done"]').waitFor({ state: 'attached', timeout: 60000 });
  await page.locator('.home-overlay').getByRole('button', { name: 'New Scene' }).click();
  await page.locator('.home-overlay').waitFor({ state: 'detached' });
  await page.evaluate(async (t) => {
    const e = window.__plotch.engine;
    await e.loadSceneJSON(t);
    while (e.history[0] && !e.history[0].complete) await new Promise((r) => requestAnimationFrame(r));
    // The scene to the right: the left of the drawing area is empty ground.
    const v = [...e.canvas.viewportTransform];
    v[4] += 400;
    e.canvas.setViewportTransform(v);
    window.__tasks = [];
    new PerformanceObserver((l) => { for (const x of l.getEntries()) window.__tasks.push(x.duration); }).observe({ type: 'longtask' });
  }, text);
  await page.waitForTimeout(3000);
  const box = await page.locator('canvas.upper-canvas').boundingBox();
  const empty = { x: box.x + 60, y: box.y + 500 };
  await page.mouse.move(empty.x, empty.y);
  const cdp = process.env.PROFILE ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  }
  const step = async (name, act) => {
    if (cdp) await cdp.send('Profiler.start');
    await page.evaluate(() => {
      window.__tasks.length = 0;
      window.__next = new Promise((resolve) => {
        const t0 = { t: 0 };
        window.__started = () => (t0.t = performance.now());
        const wait = () => requestAnimationFrame(() => (t0.t ? resolve(performance.now() - t0.t) : wait()));
        wait();
      });
      addEventListener('keydown', () => window.__started(), { once: true, capture: true });
      addEventListener('pointerdown', () => window.__started(), { once: true, capture: true });
    });
    await act();
    const ms = await page.evaluate(() => window.__next);
    await page.waitForTimeout(800);
    const tasks = await page.evaluate(() => window.__tasks.slice());
    const n = await page.evaluate(() => window.__plotch.engine.getSelection().length);
    console.log(`${name.padEnd(28)} ${ms.toFixed(0).padStart(6)} ms to the next frame; longest task ${Math.max(0, ...tasks).toFixed(0)} ms; ${n} selected`);
    if (cdp) console.log(profileTop((await cdp.send('Profiler.stop')).profile, 30));
  };
  await step('Ctrl+A', () => page.keyboard.press('Control+a'));
  await step('Escape', () => page.keyboard.press('Escape'));
  await step('Ctrl+A', () => page.keyboard.press('Control+a'));
  await step('click on empty ground', () => page.mouse.click(empty.x, empty.y));
  await page.keyboard.press('Control+a');
  await page.waitForTimeout(1500);
  const frames = await panFrames(page, true);
  console.log(`pan frames, every element selected: ${frames.map((f) => f.toFixed(0)).join(' ')} ms`);
} finally {
  await browser.close();
  await new Promise((r) => server.httpServer.close(r));
}
