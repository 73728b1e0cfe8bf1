// Share link bench: the built page opened on an editable share link of ELEMENTS rectangles
// (300,000 by default), a link of a few hundred kilobytes that unpacks to tens of megabytes. Prints
// the link's size, the time from the start of the page to the first message it shows, that
// message, and the page's longest task on the way (tasks under 50 ms are not reported by the
// browser and print as "<50"). The target is no task over 1 s. Each is followed by the floor: the
// same page started on a link that does not decode (the page's own start-up, which the machine's
// load stretches as much).
// With BENCH_BASE=<git revision>, that revision's page is built and probed too, in turns with
// this tree's, RUNS times (default 2), for figures before and after under the same load.
// Usage: node scripts/bench-sharelink.mjs [dist folder, built with `npx vite build --outDir`]
import { chromium } from 'playwright';
import { cpus, loadavg } from 'node:os';
import { gzipSync } from 'node:zlib';
import { builtPagesInTurns, servedBuild } from './bench/runPage.mjs';

const [dist = 'dist'] = process.argv.slice(2);
const runs = Number(process.env.RUNS ?? 2);
const elements = Number(process.env.ELEMENTS ?? 300000);
const TARGET_MS = 1000;
const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

/** A rectangle with the keys that place and paint it; the reader gives the rest their defaults. */
const rect = (i) => ({
  type: 'Rect', version: '7.3.1', originX: 'left', originY: 'top', left: (i % 500) * 30, top: Math.floor(i / 500) * 30,
  width: 20, height: 20, fill: 'transparent', stroke: '#f0f0f4', strokeWidth: 3, strokeLineJoin: 'round', qpKind: 'rect',
});

function shareLinkFragment(n) {
  const payload = { v: 1, scene: { version: '7.3.1', objects: Array.from({ length: n }, (_, i) => rect(i)), background: 'transparent' }, readonly: false };
  const json = JSON.stringify(payload);
  const fragment = `#plotch=${encodeURIComponent(gzipSync(Buffer.from(json), { level: 6 }).toString('base64'))}`;
  return { fragment, unpacked: json.length };
}

/** Opens the page on `fragment` and waits for its first message, or with `home` for the home screen. */
async function probe(browser, from, fragment, home = false) {
  return servedBuild(from, 4369, async (url) => {
    const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
    try {
      await page.addInitScript(() => {
        window.__tasks = [];
        new PerformanceObserver((l) => { for (const x of l.getEntries()) window.__tasks.push({ at: x.startTime, ms: x.duration }); }).observe({ type: 'longtask', buffered: true });
        // The first message and when it showed, noted as it comes: a toast leaves after 2.6 s.
        new MutationObserver(() => {
          const toast = document.querySelector('.toast');
          if (toast && !window.__message) window.__message = { text: toast.textContent, at: performance.now() };
        }).observe(document, { childList: true, subtree: true });
      });
      // The page takes the link out of its address as it reads it: the navigation may report that as aborted.
      await page.goto(url + fragment, { timeout: 120000, waitUntil: 'commit' }).catch((err) => console.error(`  goto: ${String(err.message).slice(0, 80)}`));
      if (home) await page.locator('.home-overlay').waitFor({ timeout: 300000 });
      else await page.waitForFunction(() => window.__message, null, { timeout: 300000, polling: 200 });
      const { text: message, at: shownAt } = home ? { text: '(home screen)', at: await page.evaluate(() => performance.now()) } : await page.evaluate(() => window.__message);
      // What the page still does right after the message (a load that goes on, a save) counts too.
      await page.waitForTimeout(3000);
      const tasks = await page.evaluate(() => window.__tasks);
      const longest = tasks.reduce((a, t) => (t.ms > a.ms ? t : a), { at: 0, ms: 0 });
      return { message, shownAt, longest: longest.ms, longestAt: longest.at };
    } finally {
      await page.close();
    }
  });
}

function report(label, r) {
  const longest = r.longest ? `${r.longest.toFixed(0)} ms` : '<50 ms';
  console.log(`  ${label.padEnd(22)} message after ${`${r.shownAt.toFixed(0)} ms`.padStart(8)}, longest task ${longest.padStart(8)} (from ${r.longestAt.toFixed(0)} ms)`
    + `   target <= ${TARGET_MS} ms: ${r.longest <= TARGET_MS ? 'met' : 'MISSED'}   "${r.message}"`);
}

const { fragment, unpacked } = shareLinkFragment(elements);
console.log(`share link bench: an editable link of ${elements.toLocaleString('en')} rectangles, ${(fragment.length / 1024).toFixed(0)} KB, unpacking to ${(unpacked / 1024 / 1024).toFixed(1)} MB`);
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args });
try {
  let shown = 0;
  await builtPagesInTurns(dist, runs, async (run, label, from) => {
    if (run > shown) console.log(`run ${(shown = run)}`);
    report(label, await probe(browser, from, fragment));
    // The floor: the same page started on a link that does not decode, which it ignores.
    report(`  floor`, await probe(browser, from, '#plotch=@@@@', true));
  });
} finally {
  await browser.close();
}
console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end of the run`);
