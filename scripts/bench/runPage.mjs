// Serves a bench page of scripts/bench/ with Vite, runs it in Debian's headless
// Chromium and answers what the page leaves in `window.__bench`. The page is the script
// scripts/bench/<name>-page.ts in a shell made here: a drawing area (`#host`, the viewport's
// size unless `host` says otherwise) over a grid canvas (`#bg`).
import { build, createServer, preview } from 'vite';
import { chromium } from 'playwright';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));
const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--enable-precise-memory-info', '--js-flags=--expose-gc'];

function shell(name, host, handFont) {
  const font = handFont
    ? `\n    <style>@font-face { font-family: 'Merrowscript'; src: url('/editor/public/fonts/Merrowscript-Regular.ttf') format('truetype'); }</style>`
    : '';
  return `<!doctype html>
<html lang="en">
  <head><meta charset="UTF-8" /><title>${name} bench</title>${font}</head>
  <body style="margin:0">
    <canvas id="bg" style="position:absolute;left:0;top:0"></canvas>
    <div id="host" style="position:absolute;left:0;top:0;width:${host.width}px;height:${host.height}px"></div>
    <script type="module" src="/scripts/bench/${name}-page.ts"></script>
  </body>
</html>
`;
}

/** Answers the bench page's address with its shell. */
export function benchShell(name, host, handFont) {
  const path = `/scripts/bench/${name}.html`;
  return {
    name: 'bench-shell',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        if (req.url?.split('?')[0] !== path) return next();
        res.setHeader('Content-Type', 'text/html');
        res.end(shell(name, host, handFont));
      });
    },
  };
}

export async function runBenchPage(name, { port, timeout = 300000, optimizeDeps, viewport = { width: 1280, height: 800 }, host = viewport, handFont = false, query = '', inspect } = {}) {
  const listenPort = Number(process.env.BENCH_PORT ?? port);
  // No watcher and no HMR: a change in the tree would reload the page mid-run.
  const server = await createServer({
    configFile: false, root, logLevel: 'warn', plugins: [benchShell(name, host, handFont)],
    // Another bench of the machine may hold the port: the next free one serves as well.
    server: { host: '127.0.0.1', port: listenPort, strictPort: false, hmr: false, watch: null },
    optimizeDeps: { entries: [`scripts/bench/${name}-page.ts`], ...optimizeDeps },
  });
  await server.listen();
  const servedPort = server.httpServer.address().port;
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium', args: chromiumArgs });
  try {
    const page = await browser.newPage({ viewport });
    page.on('pageerror', (e) => console.error('page error:', e.message));
    // A missing file is reported once, with its address, by the response handler.
    page.on('console', (m) => ((m.type() === 'error' && !m.text().startsWith('Failed to load resource')) || process.env.BENCH_VERBOSE) && console.error('page:', m.text()));
    page.on('response', (r) => r.status() >= 400 && !r.url().endsWith('/favicon.ico') && console.error('missing:', r.url()));
    await page.goto(`http://127.0.0.1:${servedPort}/scripts/bench/${name}.html${query}`, { timeout });
    await page.waitForFunction(() => window.__bench, null, { timeout: Number(process.env.BENCH_TIMEOUT ?? timeout) });
    const result = await page.evaluate(() => window.__bench);
    if (result && result.error) throw new Error(result.error);
    // A bench may look further into the page (a heap snapshot) before it closes.
    return inspect ? { ...result, ...(await inspect(page)) } : result;
  } finally {
    await browser.close();
    await server.close();
  }
}

/** The revision's tree in a temporary folder, with this tree's `files` of scripts/bench/ and its packages. */
function unpack(rev, files) {
  const dir = mkdtempSync(join(tmpdir(), 'bench-base-'));
  execFileSync('sh', ['-c', `git -C "${root}" archive "${rev}" | tar -x -C "${dir}"`]);
  for (const f of files) cpSync(join(root, 'scripts/bench', f), join(dir, 'scripts/bench', f));
  symlinkSync(join(root, 'node_modules'), join(dir, 'node_modules'));
  return dir;
}

/** Serves the built page in `from` on 127.0.0.1 (the port or, when taken, another) while `use(url)` runs. */
export async function servedBuild(from, port, use) {
  const server = await preview({ root, logLevel: 'warn', build: { outDir: from }, preview: { host: '127.0.0.1', port, strictPort: false } });
  try {
    return await use(server.resolvedUrls.local[0]);
  } finally {
    await new Promise((r) => server.httpServer.close(r));
  }
}

/** The revision's page built in a temporary folder: answers the folder and its build. */
export async function builtRevision(rev) {
  const dir = unpack(rev, []);
  await build({ configFile: join(dir, 'vite.config.ts'), logLevel: 'warn', build: { outDir: join(dir, 'dist') } });
  return { dir, dist: join(dir, 'dist') };
}

/**
 * Runs `each(run, label, dist, thisTree)` RUNS times for this tree's built page in `dist` and,
 * with BENCH_BASE=<git revision>, first for that revision's, in turns, for figures before and
 * after under the same load; the revision's build is removed afterwards.
 */
export async function builtPagesInTurns(dist, runs, each) {
  const base = process.env.BENCH_BASE;
  const baseBuild = base ? await builtRevision(base) : null;
  try {
    for (let run = 1; run <= runs; run++) {
      const sides = baseBuild ? [[`before (${base})`, baseBuild.dist, false], ['after (this tree)', dist, true]] : [['this tree', dist, true]];
      for (const [label, from, thisTree] of sides) await each(run, label, from, thisTree);
    }
  } finally {
    if (baseBuild) rmSync(baseBuild.dir, { recursive: true, force: true });
  }
}

/**
 * Reports `run(treeFolder)` for this tree; with BENCH_BASE=<git revision>, first for that
 * revision (with this tree's bench `files`), so one run gives figures before and after.
 */
export async function beforeAndAfter(files, run, report) {
  const base = process.env.BENCH_BASE;
  if (base) {
    const dir = unpack(base, ['runPage.mjs', ...files]);
    try {
      report(`before (${base})`, await run(dir));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
  report(base ? 'after (this tree)' : 'this tree', await run(root));
}
