// CPU profile of a scene load on a bench page (the viewer's, or the engine bench's mixed scene
// with groups): loads one size (held), writes it as text, then profiles `runs` loads of that
// text up to the frame after the first full draw, and prints the functions with the most self
// time and with the most total time.
// Usage: node scripts/bench/load-profile.mjs [size] [runs] [out.cpuprofile] [viewer|engine]
import { writeFileSync } from 'node:fs';
import { profileTop } from './profileTop.mjs';
import { runBenchPage } from './runPage.mjs';

const [size = '10000', runs = '2', out, pageName = 'viewer'] = process.argv.slice(2);
if (pageName !== 'viewer' && pageName !== 'engine') throw new Error(`unknown page ${pageName}`);
const count = Number(runs);

async function profileLoads(page) {
  await page.evaluate(() => { window.__text = window.__engine.serialize(); });
  const load = () => page.evaluate(async () => {
    const engine = window.__engine;
    await engine.loadSceneJSON(null);
    await new Promise((r) => requestAnimationFrame(r));
    window.gc?.();
    const t = performance.now();
    await engine.loadSceneJSON(window.__text);
    await new Promise((r) => requestAnimationFrame(r));
    await new Promise((r) => requestAnimationFrame(r));
    return performance.now() - t;
  });
  await load();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  const times = [];
  for (let i = 0; i < count; i++) times.push(await load());
  const { profile } = await cdp.send('Profiler.stop');
  return { times, profile };
}

// Each page as its own bench opens it.
const setup = pageName === 'viewer'
  ? { viewport: { width: 1600, height: 1000 }, query: `?sizes=${size}&hold`, handFont: true }
  : { query: `?sizes=${size}` };
const { times, profile } = await runBenchPage(pageName, {
  port: 4341, timeout: 900000, ...setup, optimizeDeps: { include: ['fabric', 'roughjs'] }, inspect: profileLoads,
});
if (out) writeFileSync(out, JSON.stringify(profile));
console.log('load ms (to two frames after):', times.map((t) => t.toFixed(1)).join(' '));
console.log(`per load (${count} profiled):`);
console.log(profileTop(profile, 45, count, 70));
