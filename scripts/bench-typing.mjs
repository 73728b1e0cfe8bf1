// Many lines arriving in one input event into a text being edited (an input-method commit,
// dictation, an assistive tool): on the built page, a text is placed with the text tool and
// 250, 1,000 and 2,000 lines of 40 characters are inserted at once (`insertText`); it prints the
// time from the insertion to the first frame drawn after it, and the page's longest task, beside
// the same characters as one line. Each size on a fresh page.
// With BENCH_BASE=<git revision>, that revision's page is built and run too, in turns with this
// tree's, RUNS times (default 2), for figures before and after under the same load.
// PROFILE=1 prints the functions with the most self and total time of this tree's largest insert.
// Usage: node scripts/bench-typing.mjs [dist folder, built with `npx vite build --outDir`] [sizes]
import { chromium } from 'playwright';
import { builtPagesInTurns, servedBuild } from './bench/runPage.mjs';
import { profileTop } from './bench/profileTop.mjs';

const [dist = 'dist', sizeList = '250,1000,2000'] = process.argv.slice(2);
const sizes = sizeList.split(',').map(Number);
const runs = Number(process.env.RUNS ?? 2);
const profile = process.env.PROFILE === '1';
const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const LINE = 'The quick brown fox jumps over the dog.';

/** Inserts `lines` lines (joined by newlines, or by spaces as one line) into a fresh text; answers the times. */
async function insert(browser, url, lines, oneLine, profiled) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(url);
  await page.locator('#app[data-startup="done"]').waitFor({ state: 'attached', timeout: 60000 });
  await page.locator('.home-overlay').getByRole('button', { name: 'New Scene' }).click();
  await page.locator('.home-overlay').waitFor({ state: 'detached' });
  await page.locator('[data-tool="text"]').click();
  await page.mouse.click(500, 300);
  await page.waitForFunction(() => window.__plotch.engine.canvas.getActiveObject()?.isEditing === true);
  await page.evaluate(() => {
    window.__tasks = [];
    new PerformanceObserver((l) => { for (const x of l.getEntries()) window.__tasks.push(x.duration); }).observe({ type: 'longtask' });
    window.__start = 0;
    window.addEventListener('beforeinput', () => (window.__start = performance.now()), { capture: true, once: true });
  });
  const text = Array.from({ length: lines }, () => LINE).join(oneLine ? ' ' : '\n');
  const cdp = profiled ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  await page.keyboard.insertText(text);
  const r = await page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => {
      const ms = performance.now() - window.__start;
      setTimeout(() => resolve({ ms, longest: Math.max(0, ...window.__tasks), length: window.__plotch.engine.canvas.getActiveObject()?.text.length }), 0);
    })),
  );
  const top = cdp ? profileTop((await cdp.send('Profiler.stop')).profile, 15, 1, 15) : '';
  await page.close();
  if (r.length !== text.length) console.error(`the text holds ${r.length} characters, not ${text.length}`);
  return { ...r, top };
}

async function probe(browser, from, profiled) {
  return servedBuild(from, 4371, async (url) => {
    const out = [];
    for (const n of sizes) {
      const many = await insert(browser, url, n, false, profiled && n === sizes[sizes.length - 1]);
      const one = await insert(browser, url, n, true, false);
      out.push(`${String(n).padStart(5)} lines: ${many.ms.toFixed(0).padStart(6)} ms to the drawn frame, longest task ${many.longest.toFixed(0).padStart(6)} ms`
        + ` | as one line: ${one.ms.toFixed(0).padStart(6)} ms, longest task ${one.longest.toFixed(0).padStart(6)} ms`);
      if (many.top) out.push(many.top);
    }
    return out;
  });
}

console.log(`lines of ${LINE.length} characters inserted by one input event into a text being edited`);
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args });
try {
  await builtPagesInTurns(dist, runs, async (run, label, from, thisTree) => {
    console.log(`run ${run}, ${label}`);
    for (const line of await probe(browser, from, profile && thisTree && run === 1)) console.log(`  ${line}`);
  });
} finally {
  await browser.close();
}
