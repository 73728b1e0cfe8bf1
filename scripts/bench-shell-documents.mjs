// How long the desktop program's main loop stalls while it reads, writes and
// hands over large documents. The automation build runs under WebKitWebDriver
// with PLOTCH_LOOP_REPORT set: a 5 ms timer in the program notes every gap of
// its main loop (see src/platform/gtk/loop_probe.cpp), and each operation's
// longest gap is read from those notes. The page's own round trip is printed
// beside it. Run through scripts/bench-shell-documents.sh (it provides the
// display and the session bus).
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';

const [automation, release, runsArg, workDir, baseAutomation, baseRelease] = process.argv.slice(2);
if (!automation || !release || !workDir) {
  console.error('usage: node scripts/bench-shell-documents.mjs AUTOMATION RELEASE RUNS WORK_DIR [BASE_AUTOMATION BASE_RELEASE]');
  process.exit(2);
}
const runs = Number(runsArg ?? 2);
const sizesMb = (process.env.DOC_SIZES ?? '30,70').split(',').map(Number);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// process.hrtime reads the same monotonic clock as the program's g_get_monotonic_time.
const nowUs = () => Number(process.hrtime.bigint() / 1000n);

// A scene of hand-drawn paths as the editor writes it, grown to `bytes`. The
// page builds the same text from the same source.
const makeDocument = `(bytes) => {
  const objects = [];
  const record = (i) => ({ type: 'Path', version: '7.4.0', originX: 'left', originY: 'top', left: i % 997, top: i % 991,
    stroke: '#f0f0f4', strokeWidth: 2, fill: 'transparent', qpId: 'p' + String(i).padStart(7, '0'), qpKind: 'pencil',
    path: [['M', i % 13, 7.25], ['Q', 10.5, 20.125, 30.75, 40.5], ['Q', 50.5, 60.25, 70.125, 80.5], ['L', 90.5, 100.75]] });
  for (let i = 0, used = 400; used < bytes; i++) {
    const r = record(i);
    used += JSON.stringify(r).length + 1;
    if (used < bytes) objects.push(r);
  }
  const doc = { id: 'bench00001', name: 'Bench "large" scene', created: 1700000000000, modified: 1700000000000,
    scene: { version: '7.4.0', objects, background: 'quarn' }, gridMode: 'dots', gridSize: 20, background: 'quarn',
    scale: null };
  const text = JSON.stringify(doc);
  return text + ' '.repeat(Math.max(0, bytes - text.length));
}`;
const documentOf = eval(makeDocument);

function freePort() {
  return new Promise((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function http(port, method, path, body) {
  const res = await fetch(`http://127.0.0.1:${port}${path}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return res.json();
}

class Session {
  static async start(binary, args, env) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore', env: { ...process.env, ...env } });
    for (let i = 0; i < 100; i++) {
      try {
        await http(port, 'GET', '/status');
        break;
      } catch {
        await sleep(100);
      }
    }
    const caps = { capabilities: { alwaysMatch: { browserName: 'QuarnPlotch',
      'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } } } };
    const reply = await http(port, 'POST', '/session', caps);
    const id = reply?.value?.sessionId;
    if (!id) throw new Error(`no session: ${JSON.stringify(reply)}`);
    // A 70 MB request on a busy machine takes longer than WebDriver's 30 s default.
    await http(port, 'POST', `/session/${id}/timeouts`, { script: 600_000 });
    const s = new Session();
    Object.assign(s, { port, driver, id });
    return s;
  }

  async execute(script, args = []) {
    const value = (await http(this.port, 'POST', `/session/${this.id}/execute/async`, { script, args })).value;
    if (value && typeof value === 'object' && 'error' in value && 'message' in value) {
      return { ok: false, error: `${value.error}: ${value.message}` };
    }
    return value;
  }

  async waitFor(script, seconds) {
    const until = Date.now() + seconds * 1000;
    while (Date.now() < until) {
      if ((await http(this.port, 'POST', `/session/${this.id}/execute/sync`, { script, args: [] })).value === true) return;
      await sleep(100);
    }
    throw new Error(`timed out waiting for ${script}`);
  }

  async stop() {
    await http(this.port, 'DELETE', `/session/${this.id}`).catch(() => {});
    this.driver.kill('SIGTERM');
    await new Promise((r) => this.driver.once('exit', r));
  }
}

// Runs a shell request in the page; answers its outcome and the page's own round trip.
const invokeInPage = `const [cmd, args, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
  const started = performance.now();
  window.__plotchShell.invoke(cmd, args).then(
    (v) => done({ ok: true, ms: performance.now() - started, size: typeof v === 'string' ? v.length : null }),
    (e) => done({ ok: false, ms: performance.now() - started, error: String(e && e.message) }));`;

// The text is made first, so that the timed part is the request alone.
const makeTextInPage = `const [bytes, done] = [arguments[0], arguments[arguments.length - 1]];
  window.__benchText = (${makeDocument})(bytes);
  done(window.__benchText.length);`;

const writeInPage = `const [path, done] = [arguments[0], arguments[arguments.length - 1]];
  const started = performance.now();
  window.__plotchShell.invoke('plugin:fs|write_text_file', { path, data: window.__benchText }).then(
    () => done({ ok: true, ms: performance.now() - started, size: window.__benchText.length }),
    (e) => done({ ok: false, ms: performance.now() - started, error: String(e && e.message) }));`;

// The same text posted whole to the shell's channel, past the bridge and its parts:
// what the web view itself costs to hand one large string to the program.
const postWholeInPage = `const done = arguments[arguments.length - 1];
  const started = performance.now();
  const settle = () => done({ ok: true, ms: performance.now() - started });
  // Not JSON from its first character, so that no parse of it costs anything.
  window.webkit.messageHandlers.plotch.postMessage('#' + window.__benchText).then(settle, settle);`;

const listenInPage = `const done = arguments[arguments.length - 1];
  window.__benchGot = [];
  const s = window.__plotchShell;
  const key = s.transformCallback((r) => window.__benchGot.push({ at: performance.now(), size: r.payload.length }));
  s.invoke('plugin:event|listen', { event: 'open-plotch-file', target: { kind: 'Any' }, handler: key }).then(() => done(true));`;

// The operation's longest gap, with how much of it the main thread ran and how
// much it waited for a processor (on a loaded machine that wait is the machine's),
// and the most the main thread ran in any one gap (`busiest`).
function longestGap(report, fromUs, toUs) {
  const longest = { stall: 0, ran: 0, queued: 0, busiest: 0 };
  if (!existsSync(report)) return longest;
  for (const line of readFileSync(report, 'utf8').trim().split('\n')) {
    const [gap, end, ran, queued] = line.split(' ').map(Number);
    if (!gap) continue;
    // A gap counts when any part of it lies inside the operation's window.
    if (end < fromUs || end - gap > toUs) continue;
    longest.busiest = Math.max(longest.busiest, (ran ?? 0) / 1000);
    if (gap / 1000 > longest.stall) {
      Object.assign(longest, { stall: gap / 1000, ran: (ran ?? 0) / 1000, queued: (queued ?? 0) / 1000 });
    }
  }
  return longest;
}

async function oneRun(label, binary, releaseBinary, run) {
  const report = join(workDir, `loop-${label}-${run}.txt`);
  rmSync(report, { force: true });
  const docs = Object.fromEntries(sizesMb.map((mb) => [mb, join(workDir, `read-${mb}.quarnplotch`)]));
  const handed = Object.fromEntries(sizesMb.map((mb) => [mb, join(workDir, `handed-${mb}.quarnplotch`)]));
  const targets = Object.fromEntries(sizesMb.map((mb) => [mb, join(workDir, `written-${label}-${mb}.quarnplotch`)]));
  const answers = join(workDir, `answers-${label}-${run}.txt`);
  writeFileSync(answers, [...sizesMb.map((mb) => targets[mb]), ...sizesMb.map((mb) => docs[mb])].join('\n') + '\n');
  const session = await Session.start(binary, [`--dialog-answers=${answers}`], { PLOTCH_LOOP_REPORT: report });
  const out = {};
  try {
    await session.waitFor('return !!(window.__plotch && window.__plotch.engine)', 60);
    await sleep(1500); // start-up's own work settles
    const idleFrom = nowUs();
    await sleep(1000);
    out.idle = longestGap(report, idleFrom, nowUs());

    const measure = async (name, run) => {
      const from = nowUs();
      const result = await run();
      await sleep(300); // the probe notes a gap when the loop runs again
      out[name] = { ...result, ...longestGap(report, from, nowUs()) };
    };
    for (const mb of sizesMb) {
      rmSync(targets[mb], { force: true });
      await session.execute(invokeInPage, ['plugin:dialog|save', { options: { defaultPath: 'x.quarnplotch' } }]);
      await session.execute(makeTextInPage, [mb * 1e6]);
      await sleep(500);
      await measure(`write ${mb} MB`, async () => {
        const r = await session.execute(writeInPage, [targets[mb]]);
        const size = existsSync(targets[mb]) ? statSync(targets[mb]).size : 0;
        return { ...r, ok: r.ok && size === r.size };
      });
    }
    for (const mb of sizesMb) {
      await session.execute(invokeInPage, ['plugin:dialog|open', { options: {} }]);
      await measure(`read ${mb} MB`, () => session.execute(invokeInPage, ['plugin:fs|read_text_file', { path: docs[mb] }]));
    }
    await session.execute('window.__benchText = null; arguments[0](null)');
    await session.execute(listenInPage);
    for (const mb of sizesMb) {
      await measure(`hand-over ${mb} MB`, async () => {
        const before = await session.execute('arguments[0](window.__benchGot.length)');
        const started = nowUs();
        const later = spawn(releaseBinary, [handed[mb]], { stdio: 'ignore' });
        await new Promise((r) => later.once('exit', r));
        for (let i = 0; i < 600; i++) {
          if ((await session.execute('arguments[0](window.__benchGot.length)')) > before) {
            return { ok: true, ms: (nowUs() - started) / 1000 };
          }
          await sleep(50);
        }
        return { ok: false, ms: (nowUs() - started) / 1000, error: 'nothing arrived in 30 s' };
      });
    }
    // Last, as the web view keeps such a text a while after and lets it go on its main loop.
    for (const mb of sizesMb) {
      await session.execute(makeTextInPage, [mb * 1e6]);
      await sleep(500);
      await measure(`${mb} MB whole`, () => session.execute(postWholeInPage));
    }
  } finally {
    await session.stop();
  }
  return out;
}

for (const mb of sizesMb) {
  const text = documentOf(mb * 1e6);
  writeFileSync(join(workDir, `read-${mb}.quarnplotch`), text);
  // Handed over, a scene of 70 MB of paths would have the editor build and draw every one of
  // them while the figure is taken; without a "scene" member it reads the text and refuses it.
  writeFileSync(join(workDir, `handed-${mb}.quarnplotch`), text.replace('"scene":', '"scenery":'));
}
const programs = baseAutomation
  ? [['base', baseAutomation, baseRelease], ['this', automation, release]]
  : [['this', automation, release]];
const results = {};
for (let run = 0; run < runs; run++) {
  for (const [label, binary, rel] of run % 2 ? [...programs].reverse() : programs) {
    const r = await oneRun(label, binary, rel, run);
    (results[label] ??= []).push(r);
    console.log(`run ${run + 1} ${label}:`);
    for (const [name, m] of Object.entries(r)) {
      if (process.env.BENCH_VERBOSE) console.log(JSON.stringify(m));
      const status = m.ok === undefined ? '' : m.ok ? ` round trip ${m.ms.toFixed(0)} ms` : ` FAILED (${m.error ?? 'wrong size'})`;
      const parts = `(ran ${m.ran.toFixed(0)}, waited for a processor ${m.queued.toFixed(0)}; busiest ${m.busiest.toFixed(0)})`;
      console.log(`  ${name.padEnd(16)} longest main-loop stall ${m.stall.toFixed(0).padStart(5)} ms ${parts}${status}`);
    }
  }
}
const names = Object.keys(Object.values(results)[0][0]);
console.log('longest main-loop stall / most the main thread ran in one gap, ms (target 50), each run' +
  `${baseAutomation ? ': base | this' : ''}:`);
for (const name of names) {
  const cells = programs.map(([label]) =>
    results[label].map((r) => `${r[name].stall.toFixed(0)}/${r[name].busiest.toFixed(0)}`.padStart(11)).join(' '));
  console.log(`  ${name.padEnd(16)} ${cells.join(' |')}`);
}
