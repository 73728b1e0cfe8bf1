// Times the desktop shell from exec to the editor's engine being ready, and
// reads the resident memory of the shell, web and network processes.
// Run through scripts/bench-shell.sh (it provides the display and session bus).
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { createServer } from 'node:net';

const [binary, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 7);
if (!binary) {
  console.error('usage: node scripts/bench-shell.mjs AUTOMATION_BINARY [RUNS]');
  process.exit(2);
}

const freePort = () =>
  new Promise((resolve) => {
    const srv = createServer().listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });

const port = await freePort();
const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore' });
const base = `http://127.0.0.1:${port}`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function call(method, path, body, timeoutMs = 60000) {
  const res = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  return (await res.json()).value;
}

for (let i = 0; ; i++) {
  try {
    await call('GET', '/status', undefined, 1000);
    break;
  } catch {
    if (i > 100) throw new Error('WebKitWebDriver did not start');
    await sleep(100);
  }
}

function processes() {
  const out = [];
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const exe = readlinkSync(`/proc/${pid}/exe`);
      const rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
      out.push({ pid: Number(pid), ppid, exe, rssKb: rss });
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return out;
}

function memoryOfShell() {
  const all = processes();
  const shell = all.find((p) => p.exe === binary);
  if (!shell) return null;
  const children = all.filter((p) => p.ppid === shell.pid);
  const pick = (name) => children.filter((p) => p.exe.endsWith(name)).reduce((s, p) => s + p.rssKb, 0);
  return { shell: shell.rssKb, web: pick('WebKitWebProcess'), network: pick('WebKitNetworkProcess'), pid: shell.pid };
}

const caps = {
  capabilities: {
    alwaysMatch: {
      browserName: 'QuarnPlotch',
      'webkitgtk:browserOptions': { binary, args: ['--automation'] },
    },
  },
};
const waitForEngine = `const done = arguments[0];
  const check = () => (window.__plotch && window.__plotch.engine) ? done(Date.now()) : setTimeout(check, 5);
  check();`;

const times = [];
const memory = [];
for (let run = 0; run < runs; run++) {
  const started = Date.now();
  const session = await call('POST', '/session', caps);
  const id = session.sessionId;
  const ready = await call('POST', `/session/${id}/execute/async`, { script: waitForEngine, args: [] });
  if (typeof ready !== 'number') throw new Error(`engine never became ready: ${JSON.stringify(ready)}`);
  times.push(ready - started);
  await sleep(1500); // let the first paint and idle work settle before reading memory
  const m = memoryOfShell();
  if (m) memory.push(m);
  await call('DELETE', `/session/${id}`);
  for (let i = 0; i < 200 && m && processes().some((p) => p.pid === m.pid); i++) await sleep(50);
  console.log(`run ${run + 1}: ${ready - started} ms`);
}
driver.kill();

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const mb = (kb) => (kb / 1024).toFixed(1);
console.log(`exec to engine ready: median ${median(times)} ms over ${runs} runs (min ${Math.min(...times)}, max ${Math.max(...times)})`);
if (memory.length) {
  const pick = (k) => median(memory.map((m) => m[k]));
  console.log(
    `resident memory (median): shell ${mb(pick('shell'))} MB, web process ${mb(pick('web'))} MB, ` +
      `network process ${mb(pick('network'))} MB, total ${mb(pick('shell') + pick('web') + pick('network'))} MB`,
  );
}
