// Drag bench: a marquee selection of a quarter of the view (about a quarter of the elements)
// dragged by real pointer moves over a large scene with every element in view, the mixed
// workload at 5,000 and 10,000 elements, 1600 x 1000, headless Chromium. Prints the frames of
// the drag (median, p95, max), the longest task while it moves, the release's frame and the time
// from the release to the view at full detail. With BENCH_BASE=<git revision> the same page also runs on that
// revision's engine first, for figures before and after in one run.
// NO_SNAP=1 turns smart snap off; PROFILE=1 prints a CPU profile of the drag (PROFILE_OUT=file keeps it).
// Usage: node scripts/bench-drag.mjs [sizes, e.g. 5000,10000] [moves]
import { writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { beforeAndAfter } from './bench/runPage.mjs';
import { profileTop } from './bench/profileTop.mjs';

const sizes = (process.argv[2] ?? '5000,10000').split(',').map(Number);
const moves = Number(process.argv[3] ?? 60);
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

/** The marquee from the margin to the view's middle, then the selection pressed on one of its members and dragged. */
async function dragOn(page) {
  const box = await page.locator('canvas.upper-canvas').boundingBox();
  const at = (x, y) => [box.x + x, box.y + y];
  await page.mouse.move(...at(6, 6));
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(...at(6 + i * 79.4, 6 + i * 49.4));
  await page.mouse.up();
  await page.waitForTimeout(1500);
  const { selected, grip } = await page.evaluate(() => {
    const e = window.__engine;
    const picked = e.getSelection();
    const p = picked[Math.floor(picked.length / 2)].getCenterPoint();
    const v = e.canvas.viewportTransform;
    return { selected: picked.length, grip: [Math.round(p.x * v[0] + v[4]), Math.round(p.y * v[3] + v[5])] };
  });
  await page.mouse.move(...at(...grip));
  await page.waitForTimeout(300);
  await page.evaluate(() => {
    window.__drag.frames.length = 0;
    window.__drag.tasks.length = 0;
  });
  const counts = () => page.evaluate(() => {
    const l = window.__layer;
    return [l.fullRedraws, l.partialRedraws, l.dragFrames ?? 0, l.dragRedraws ?? 0, l.dragResampledFrames ?? 0];
  });
  const before = await counts();
  const cdp = process.env.PROFILE ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  await page.mouse.down();
  for (let i = 1; i <= moves; i++) {
    await page.mouse.move(...at(grip[0] + i * 3, grip[1] + Math.round(i * 1.5)));
    await page.evaluate(() => window.__drag.lastFrame);
  }
  const drawn = (await counts()).map((n, i) => n - before[i]);
  const { frames, tasks } = await page.evaluate(() => ({ frames: window.__drag.frames.slice(), tasks: window.__drag.tasks.slice() }));
  await page.evaluate(() => {
    window.__released = performance.now();
    window.__drag.tasks.length = 0;
  });
  await page.mouse.up();
  const rest = await page.evaluate(async () => {
    const e = window.__engine;
    while (!e.viewIsExact()) await new Promise((r) => requestAnimationFrame(r));
    return performance.now() - window.__released;
  });
  // The drag, its release and the redraw at rest.
  if (cdp) {
    const { profile } = await cdp.send('Profiler.stop');
    if (process.env.PROFILE_OUT) writeFileSync(process.env.PROFILE_OUT, JSON.stringify(profile));
    console.log(profileTop(profile, 30));
  }
  const restTask = await page.evaluate(() => Math.max(0, ...window.__drag.tasks));
  const release = await page.evaluate(() => window.__drag.release);
  return { selected, frames, longest: Math.max(0, ...tasks), release, rest, restTask, drawn };
}

async function runIn(dir) {
  const { runBenchPage } = await import(join(dir, 'scripts/bench/runPage.mjs'));
  const out = [];
  for (const size of sizes) {
    const r = await runBenchPage('drag', {
      port: 4368, timeout: 900000, viewport: { width: 1600, height: 1000 }, query: `?size=${size}${process.env.NO_SNAP ? '&nosnap' : ''}`,
      optimizeDeps: { include: ['fabric', 'roughjs'] }, inspect: dragOn,
    });
    out.push({ size, ...r });
  }
  return out;
}

const ms = (v) => `${v.toFixed(1)} ms`.padStart(9);

function report(label, results) {
  console.log(label);
  for (const r of results) {
    const f = r.frames;
    console.log(`  ${r.size.toLocaleString('en')} elements, ${r.selected.toLocaleString('en')} selected`);
    console.log(`    drag frame median ${ms(quantile(f, 0.5))}  p95 ${ms(quantile(f, 0.95))}  max ${ms(Math.max(...f))} (${f.length} frames); longest task ${ms(r.longest)}`);
    console.log(`    while it moved: ${r.drawn[0]} full redraws, ${r.drawn[1]} redraws in places, ${r.drawn[2]} frames from the drag's bitmaps (${r.drawn[3]} with the moving elements drawn again at a snap, ${r.drawn[4]} with them resampled at one)`);
    console.log(`    release frame ${ms(r.release)}; release to full detail ${ms(r.rest)}; longest task after the release ${ms(r.restTask)}`);
  }
}

console.log(`drag bench: a marquee-selected quarter of the scene dragged${process.env.NO_SNAP ? ', smart snap off' : ''}, every element in view; mixed workload, half hand-drawn, 1600 x 1000; one frame at 60 Hz is 16.7 ms`);
await beforeAndAfter(['drag-page.ts', 'workload.ts', 'measure.ts'], runIn, report);
console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end of the run`);
