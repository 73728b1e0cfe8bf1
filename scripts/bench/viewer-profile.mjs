// CPU profile of full redraws on the viewer bench page: loads one size, then times and profiles
// `count` full redraws, and prints the functions with the most self time.
// Usage: node scripts/bench/viewer-profile.mjs [size] [count] [out.cpuprofile]
import { writeFileSync } from 'node:fs';
import { printSelfTimes, withViewerPage } from './profileViewer.mjs';

const [size = '10000', count = '5', out] = process.argv.slice(2);
await withViewerPage(size, 4340, async (page, cdp) => {
  await page.evaluate(() => window.__fullRedraw());
  await cdp.send('Profiler.start');
  const times = await page.evaluate((n) => Array.from({ length: n }, () => window.__fullRedraw()), Number(count));
  const { profile } = await cdp.send('Profiler.stop');
  if (out) writeFileSync(out, JSON.stringify(profile));
  console.log('full redraw ms:', times.map((t) => t.toFixed(1)).join(' '));
  printSelfTimes(profile, 40);
});
