// Held arrow key bench: with every element of the mixed workload selected (10,000 by default),
// the right arrow key is held down for one second through the browser's own input, repeating
// every 33 ms as a keyboard does, then let go. Prints how long the page stays busy after the key
// is let go, how many moves and history steps the repeats made, and how far the selection went.
// With BENCH_BASE=<git revision> the same page also runs on that revision's editor first.
// Usage: node scripts/bench-heldkey.mjs [size]
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { beforeAndAfter } from './bench/runPage.mjs';

const size = Number(process.argv[2] ?? 10000);
const REPEATS = 30;
const REPEAT_MS = 33;
// Once the key is let go the page should settle within about one move's time, not one per repeat.
const TARGET_MS = 2000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function hold(page) {
  const cdp = await page.context().newCDPSession(page);
  const key = { key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39, nativeVirtualKeyCode: 39 };
  const sent = [];
  const pressed = Date.now();
  // Sent as the browser gets them from a keyboard: without waiting for the page to handle each.
  for (let i = 0; i < REPEATS; i++) {
    sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', autoRepeat: i > 0, ...key }));
    await sleep(REPEAT_MS);
  }
  sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key }));
  const letGo = Date.now();
  await Promise.all(sent);
  // Settled: the moves are drawn and a further frame passes with nothing left to do.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await sleep(500);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const f = await page.evaluate(() => ({ ...window.__figures(), origin: performance.timeOrigin }));
  const drawn = f.origin + f.lastDrawn;
  return { ...f, busyAfterRelease: Math.max(0, drawn - letGo), held: letGo - pressed };
}

async function runIn(dir) {
  const { runBenchPage } = await import(join(dir, 'scripts/bench/runPage.mjs'));
  return runBenchPage('heldkey', {
    port: 4368, timeout: 600000, viewport: { width: 1600, height: 1000 }, query: `?size=${size}`,
    optimizeDeps: { include: ['fabric', 'roughjs', 'react'] }, inspect: hold,
  });
}

function report(label, r) {
  console.log(label);
  const busy = r.busyAfterRelease;
  console.log(`  key held                     ${`${r.held.toFixed(0)} ms`.padStart(10)}`);
  console.log(`  last move drawn after let go ${`${busy.toFixed(0)} ms`.padStart(10)}   target <= ${TARGET_MS} ms: ${busy <= TARGET_MS ? 'met' : 'MISSED'}`);
  console.log(`  moves run                    ${String(r.moves).padStart(10)}   (${REPEATS} key presses)`);
  console.log(`  history steps added          ${String(r.steps).padStart(10)}`);
  console.log(`  selection moved              ${`${r.moved.toFixed(0)} units`.padStart(10)}   (${REPEATS} pressed)`);
}

console.log(`held arrow key bench: ${size.toLocaleString('en')} elements selected, the key held ${REPEATS} repeats at ${REPEAT_MS} ms`);
await beforeAndAfter(['heldkey-page.ts', 'workload.ts'], runIn, report);
console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end of the run`);
