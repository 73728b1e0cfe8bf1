// Whole-selection commands on the built page, as a user does them: loads the selection bench's
// mixed workload into the page's engine, then presses Ctrl+A, Escape, Ctrl+A, clicks empty ground,
// and with every element selected copies, cuts, pastes and undoes the paste. For each it prints
// the time from the input to the first drawn frame once the command is done, the longest task on
// the way, and the longest task of the autosave that follows (up to the storage write, which it
// names apart); then ten frames of a pan with every element selected.
// With PROFILE=1, the functions with the most self and total time in each step. With
// BENCH_BASE=<git revision>, that revision's page is built and probed first, for figures before
// and after in one run.
// Usage: node scripts/bench/selection-probe.mjs [size] [dist folder, built with `npx vite build --outDir`]
import { preview } from 'vite';
import { chromium } from 'playwright';
import { rmSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { panFrames, withHeldPage } from './heldViewer.mjs';
import { profileTop } from './profileTop.mjs';
import { builtRevision } from './runPage.mjs';

const [size = '10000', dist = 'dist'] = process.argv.slice(2);
const root = fileURLToPath(new URL('../..', import.meta.url));
const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

/** The selection bench's scene text at `size`, as its held page made it. */
const sceneText = () => withHeldPage('selection', `?sizes=${size}&hold`, 4364, (page) => page.evaluate(() => window.__sceneText));

async function probe(browser, text, from, label) {
  console.log(label);
  const server = await preview({ root, logLevel: 'warn', build: { outDir: from }, preview: { host: '127.0.0.1', port: 4366, strictPort: false } });
  try {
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
      new PerformanceObserver((l) => { for (const x of l.getEntries()) window.__tasks.push({ at: x.startTime, ms: x.duration }); }).observe({ type: 'longtask' });
      // The storage write's own time, to tell it from the rest of the save.
      const setItem = Storage.prototype.setItem;
      window.__writes = [];
      Storage.prototype.setItem = function (k, v) {
        const t0 = performance.now();
        try { return setItem.call(this, k, v); } finally { window.__writes.push(performance.now() - t0); }
      };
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
    // `done`: the command has finished (some run over several tasks).
    const step = async (name, act, done = '') => {
      if (cdp) await cdp.send('Profiler.start');
      await page.evaluate((doneText) => {
        window.__tasks.length = 0;
        window.__writes.length = 0;
        const e = window.__plotch.engine;
        const isDone = doneText ? new Function('e', `return ${doneText}`) : () => true;
        window.__next = new Promise((resolve) => {
          const t0 = { t: 0 };
          window.__started = () => (t0.t = performance.now());
          const wait = () => requestAnimationFrame(() => (t0.t && isDone(e) ? resolve({ start: t0.t, end: performance.now() }) : wait()));
          wait();
        });
        addEventListener('keydown', () => window.__started(), { once: true, capture: true });
        addEventListener('pointerdown', () => window.__started(), { once: true, capture: true });
        addEventListener('paste', () => window.__started(), { once: true, capture: true });
      }, done);
      await act();
      const { start, end } = await page.evaluate(() => window.__next);
      // The autosave: its timer, the record built, then the write in a task of its own.
      await page.evaluate(async () => {
        const s = window.__plotch.scenes;
        const t0 = performance.now();
        await new Promise((r) => setTimeout(r, 100));
        while ((s.saveTimer !== null || s.writeTimer !== null) && performance.now() - t0 < 20000) await new Promise((r) => setTimeout(r, 50));
      });
      await page.waitForTimeout(300);
      const tasks = await page.evaluate(() => window.__tasks.slice());
      const writes = await page.evaluate(() => window.__writes.slice());
      const n = await page.evaluate(() => window.__plotch.engine.getSelection().length);
      const longest = (list) => Math.max(0, ...list.map((x) => x.ms)).toFixed(0);
      const during = tasks.filter((x) => x.at < end);
      const after = tasks.filter((x) => x.at >= end);
      const write = Math.max(0, ...writes);
      console.log(`  ${name.padEnd(24)} ${(end - start).toFixed(0).padStart(6)} ms; longest task ${longest(during).padStart(5)} ms; save: longest task ${longest(after).padStart(5)} ms, the storage write ${write.toFixed(0).padStart(4)} ms; ${n} selected`);
      if (cdp) console.log(profileTop((await cdp.send('Profiler.stop')).profile, 30));
    };
    const paste = () => page.evaluate(() => window.dispatchEvent(new ClipboardEvent('paste', { bubbles: true })));
    const all = 'e.getSelection().length > 0';
    const none = 'e.getSelection().length === 0';
    await step('Ctrl+A', () => page.keyboard.press('Control+a'), all);
    await step('Escape', () => page.keyboard.press('Escape'), none);
    await step('Ctrl+A', () => page.keyboard.press('Control+a'), all);
    await step('click on empty ground', () => page.mouse.click(empty.x, empty.y), none);
    await page.keyboard.press('Control+a');
    await page.waitForTimeout(1500);
    await page.evaluate(() => { window.__plotch.engine.clip = null; });
    await step('Ctrl+C', () => page.keyboard.press('Control+c'), 'e.clip !== null');
    await step('Ctrl+X', () => page.keyboard.press('Control+x'), 'e.count() === 0');
    await step('paste', paste, 'e.getSelection().length > 0');
    await step('Ctrl+Z (undo of the paste)', () => page.keyboard.press('Control+z'), 'e.count() === 0');
    await step('Ctrl+Shift+Z (its redo)', () => page.keyboard.press('Control+Shift+z'), 'e.count() > 0');
    await page.keyboard.press('Control+a');
    await page.waitForTimeout(1500);
    const frames = await panFrames(page, true);
    console.log(`  pan frames, every element selected: ${frames.map((f) => f.toFixed(0)).join(' ')} ms`);
    await page.close();
  } finally {
    await new Promise((r) => server.httpServer.close(r));
  }
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
try {
  const text = await sceneText();
  const base = process.env.BENCH_BASE;
  if (base) {
    const { dir, dist: baseDist } = await builtRevision(base);
    try {
      await probe(browser, text, baseDist, `before (${base})`);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
  await probe(browser, text, dist, base ? 'after (this tree)' : 'this tree');
} finally {
  await browser.close();
}
