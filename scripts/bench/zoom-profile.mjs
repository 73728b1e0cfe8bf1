// CPU profile of wheel zoom steps on the viewer bench page: loads one size, turns the wheel at the
// middle of the view, prints each step's frame time and the functions with the most self time.
// Usage: node scripts/bench/zoom-profile.mjs [size] [steps] [in]
// (`in`: every step zooms in, rather than ten in and ten out by turns)
import { printSelfTimes, withViewerPage } from './profileViewer.mjs';

const [size = '1000', steps = '40', only] = process.argv.slice(2);
await withViewerPage(size, 4341, async (page, cdp) => {
  await cdp.send('Profiler.start');
  const times = await page.evaluate(async ([n, inOnly]) => {
    const el = document.querySelector('.upper-canvas');
    const r = el.getBoundingClientRect();
    const raf = () => new Promise((res) => requestAnimationFrame(res));
    const out = [];
    for (let i = 0; i < n; i++) {
      const t = performance.now();
      const deltaY = inOnly || i % 20 < 10 ? -40 : 40;
      el.dispatchEvent(new WheelEvent('wheel', { deltaY, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2, bubbles: true, cancelable: true }));
      await raf();
      await raf();
      out.push(performance.now() - t);
    }
    return out;
  }, [Number(steps), only === 'in']);
  const { profile } = await cdp.send('Profiler.stop');
  console.log('wheel step ms:', times.map((t) => t.toFixed(0)).join(' '));
  printSelfTimes(profile, 30);
});
