// Large inputs on the built page, as a user meets them: a 12,000 × 12,000 PNG dropped on the
// canvas and then pasted, and the home screen opened from the toolbar over 10,000 stored scenes
// (then scrolled to its end, and the scenes panel opened). For each it prints the time from the
// input to the first frame drawn once it is done, and the page's longest task on the way (tasks
// under 50 ms are not reported by the browser and print as "<50"); for the pictures also the
// longest task of the 2 s after (the autosave and its thumbnail draw the picture again), and the
// page opened again with the dropped picture stored.
// With BENCH_BASE=<git revision>, that revision's page is built and probed too, in turns with
// this tree's, RUNS times (default 2), for figures before and after under the same load.
// Usage: node scripts/bench-inputs.mjs [dist folder, built with `npx vite build --outDir`]
import { chromium } from 'playwright';
import { deflateSync, crc32 } from 'node:zlib';
import { builtPagesInTurns, servedBuild } from './bench/runPage.mjs';

const [dist = 'dist'] = process.argv.slice(2);
const runs = Number(process.env.RUNS ?? 2);
const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const SIDE = 12000;
const SCENES = 10000;

function pngChunk(type, data) {
  const head = Buffer.alloc(4);
  head.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body) >>> 0);
  return Buffer.concat([head, body, crc]);
}

/** A grey PNG of side × side pixels: a shade a row and dots wandering across, which packs small. */
function bigPng(side = SIDE) {
  const row = 1 + side;
  const raw = Buffer.alloc(row * side);
  for (let y = 0; y < side; y++) {
    raw[y * row] = 1;
    raw[y * row + 1] = (y * 7) & 255;
    raw[y * row + 1 + (y % side)] = 90;
    for (let k = 3; k < 24; k += 2) raw[y * row + 1 + ((y * k) % side)] = 8 * k;
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(side, 0);
  ihdr.writeUInt32BE(side, 4);
  ihdr[8] = 8;
  const sig = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  return Buffer.concat([sig, pngChunk('IHDR', ihdr), pngChunk('IDAT', deflateSync(raw, { level: 6 })), pngChunk('IEND', Buffer.alloc(0))]);
}

const scene = (id, name, modified) => ({
  id, name, created: 1, modified, gridMode: 'dot', gridSize: 10, background: 'quarn', scale: null,
  scene: { version: '7.3.1', objects: [], background: 'transparent' },
});

/** Watches long tasks from now on. */
const watchTasks = () => {
  window.__tasks = [];
  new PerformanceObserver((l) => { for (const x of l.getEntries()) window.__tasks.push({ at: x.startTime, ms: x.duration }); }).observe({ type: 'longtask' });
};

const longest = (tasks) => {
  const ms = Math.max(0, ...tasks.map((t) => t.ms));
  return ms ? ms.toFixed(0) : '<50';
};

/** Drops or pastes (`way`) the picture on a fresh page, so no decode of an earlier insert is reused. */
async function picture(browser, url, png, way) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.addInitScript((rec) => {
    if (sessionStorage.getItem('seeded')) return;
    localStorage.setItem('quarnplotch:scenes', JSON.stringify([rec]));
    localStorage.setItem('quarnplotch:activeScene', rec.id);
    sessionStorage.setItem('seeded', '1');
  }, scene('picturesce', 'Pictures', Date.now()));
  await page.goto(url);
  await page.locator('#app[data-startup="done"]').waitFor({ state: 'attached', timeout: 60000 });
  await page.evaluate((b64) => {
    window.__png = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  }, png.toString('base64'));
  await page.evaluate(watchTasks);
  await page.waitForTimeout(1000);
  const r = await page.evaluate(async (how) => {
    const e = window.__plotch.engine;
    const n = e.count();
    const dt = new DataTransfer();
    dt.items.add(new File([window.__png], 'big.png', { type: 'image/png' }));
    window.__tasks.length = 0;
    const start = performance.now();
    if (how === 'drop') {
      const host = document.querySelector('.canvas-area > div');
      host.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, clientX: 200, clientY: 200, bubbles: true, cancelable: true }));
    } else {
      window.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
    }
    while (e.count() === n && performance.now() - start < 60000) await new Promise((r) => setTimeout(r, 5));
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const end = performance.now();
    await new Promise((r) => setTimeout(r, 2000));
    return { ms: end - start, end, tasks: window.__tasks.slice(), inserted: e.count() > n };
  }, way);
  let reload = '';
  if (way === 'drop' && r.inserted) {
    // The scene stored with the picture, opened again: the start-up draws it.
    await page.waitForFunction(() => (localStorage.getItem('quarnplotch:scenes') ?? '').length > 100000, null, { timeout: 60000 })
      .catch(async (err) => {
        console.error('not stored:', await page.evaluate(() => [localStorage.getItem('quarnplotch:scenes')?.length, document.querySelector('[data-status="save"]')?.textContent]));
        throw err;
      });
    // Opened again in a fresh context with the same storage: a reload in the same one would find
    // the picture's decoded pixels still cached by the browser.
    const again = await browser.newContext({ storageState: await page.context().storageState(), viewport: { width: 1600, height: 1000 } });
    try {
      const next = await again.newPage();
      await next.addInitScript(watchTasks);
      const t0 = Date.now();
      await next.goto(url);
      await next.locator('#app[data-startup="done"]').waitFor({ state: 'attached', timeout: 120000 });
      await next.waitForFunction(() => window.__plotch?.engine?.count() === 1, null, { timeout: 120000 });
      await next.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
      const ms = Date.now() - t0;
      await next.waitForTimeout(1000);
      reload = `\n  opened again with it stored ${String(ms).padStart(5)} ms to the drawn picture, longest task ${longest(await next.evaluate(() => window.__tasks)).padStart(5)} ms`;
    } finally {
      await again.close();
    }
  }
  await page.close();
  const during = r.tasks.filter((t) => t.at < r.end);
  const after = r.tasks.filter((t) => t.at >= r.end);
  return `${way.padEnd(6)} ${r.inserted ? '' : '(nothing inserted) '}${r.ms.toFixed(0).padStart(5)} ms to the drawn picture, longest task ${longest(during).padStart(5)} ms; 2 s after: longest task ${longest(after).padStart(5)} ms${reload}`;
}

async function home(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  const now = Date.now();
  const list = Array.from({ length: SCENES }, (_, i) => scene(`s${String(i).padStart(9, '0')}`, `Scene ${i + 1}`, now - i * 60000));
  await page.addInitScript((text) => {
    if (sessionStorage.getItem('seeded')) return;
    localStorage.setItem('quarnplotch:scenes', text);
    localStorage.setItem('quarnplotch:activeScene', 's000000000');
    sessionStorage.setItem('seeded', '1');
  }, JSON.stringify(list));
  await page.goto(url);
  await page.locator('#app[data-startup="done"]').waitFor({ state: 'attached', timeout: 60000 });
  await page.evaluate(watchTasks);
  await page.waitForTimeout(1000);
  // From the press to the first frame drawn with `ready()` true.
  const timed = async (act, ready) => {
    await page.evaluate((readyText) => {
      window.__tasks.length = 0;
      const isReady = new Function(`return ${readyText}`);
      window.__done = new Promise((resolve) => {
        let start = 0;
        addEventListener('pointerdown', () => (start = performance.now()), { once: true, capture: true });
        addEventListener('scroll', () => (start ||= performance.now()), { once: true, capture: true });
        const wait = () => requestAnimationFrame(() => (start && isReady() ? resolve({ ms: performance.now() - start }) : wait()));
        wait();
      });
    }, ready);
    await act();
    const { ms } = await page.evaluate(() => window.__done);
    await page.waitForTimeout(300);
    return `${ms.toFixed(0).padStart(5)} ms, longest task ${longest(await page.evaluate(() => window.__tasks)).padStart(5)} ms`;
  };
  const lines = [];
  lines.push(`home screen opens:      ${await timed(() => page.getByTitle('Home — all scenes').click({ timeout: 120000 }), "document.querySelector('.scene-tile') !== null")}`);
  const tiles = await page.locator('.scene-tile').count();
  lines.push(`scrolled to its end:    ${await timed(async () => {
    await page.mouse.move(800, 500);
    await page.evaluate(() => {
      const o = document.querySelector('.home-overlay');
      o.scrollTop = o.scrollHeight;
    });
  }, `[...document.querySelectorAll('.scene-tile-name')].some((n) => n.textContent === 'Scene ${SCENES}')`)}  (${tiles} tiles built at the top)`);
  await page.keyboard.press('Escape');
  await page.locator('.home-overlay').waitFor({ state: 'detached' });
  lines.push(`scenes panel opens:     ${await timed(() => page.getByTitle('Scenes', { exact: true }).click({ timeout: 120000 }), "document.querySelector('.scene-row') !== null")}`);
  await page.close();
  return lines;
}

async function probe(browser, from, png) {
  return servedBuild(from, 4367, async (url) => [await picture(browser, url, png, 'drop'), await picture(browser, url, png, 'paste'), ...(await home(browser, url))]);
}

const png = bigPng();
console.log(`picture: ${SIDE} × ${SIDE} PNG of ${(png.length / 1024).toFixed(0)} KB; home screen: ${SCENES} stored scenes`);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
try {
  await builtPagesInTurns(dist, runs, async (run, label, from) => {
    console.log(`run ${run}, ${label}`);
    for (const line of await probe(browser, from, png)) console.log(`  ${line}`);
  });
} finally {
  await browser.close();
}
