// Times the desktop shell from exec to the editor's engine being ready, with
// the milestones the binary reports on the way, and reads the resident (RSS)
// and proportional (PSS) memory of the shell, web and network processes.
// No WebDriver: the binary writes its own milestones when PLOTCH_STARTUP_REPORT
// names a file. Run through scripts/bench-shell.sh (it provides the display
// and the session bus).
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, readlinkSync, rmSync } from 'node:fs';
import { join } from 'node:path';

const [binary, runsArg, workDir] = process.argv.slice(2);
const runs = Number(runsArg ?? 7);
if (!binary || !workDir) {
  console.error('usage: node scripts/bench-shell.mjs BINARY RUNS WORK_DIR');
  process.exit(2);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// process.hrtime reads the same monotonic clock as the binary's g_get_monotonic_time.
const nowUs = () => Number(process.hrtime.bigint() / 1000n);

function processes() {
  const out = [];
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      out.push({ pid: Number(pid), ppid, exe: readlinkSync(`/proc/${pid}/exe`) });
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return out;
}

function memoryKb(pid) {
  const field = (text, name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(text)?.[1] ?? 0);
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  return { rss: field(rollup, 'Rss'), pss: field(rollup, 'Pss') };
}

// The shell and every process below it (the web process may sit under bubblewrap).
function memoryOf(shellPid) {
  const all = processes();
  const below = new Set([shellPid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const p of all) if (below.has(p.ppid) && !below.has(p.pid)) below.add(p.pid), (grew = true);
  }
  const sum = { shell: { rss: 0, pss: 0 }, web: { rss: 0, pss: 0 }, network: { rss: 0, pss: 0 } };
  for (const p of all.filter((q) => below.has(q.pid))) {
    const kind = p.pid === shellPid ? 'shell' : p.exe.endsWith('WebKitWebProcess') ? 'web'
      : p.exe.endsWith('WebKitNetworkProcess') ? 'network' : null;
    if (!kind) continue;
    try {
      const m = memoryKb(p.pid);
      sum[kind].rss += m.rss;
      sum[kind].pss += m.pss;
    } catch {
      // gone meanwhile
    }
  }
  return sum;
}

async function oneRun(run) {
  const report = join(workDir, `startup-${run}.txt`);
  rmSync(report, { force: true });
  const started = nowUs();
  const child = spawn(binary, [], { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, PLOTCH_STARTUP_REPORT: report } });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((r) => child.on('exit', r));
  let marks = null;
  for (let i = 0; i < 1200 && !marks; i++) {
    await sleep(10);
    if (!existsSync(report)) continue;
    const text = readFileSync(report, 'utf8');
    if (text.includes('editor-ready')) {
      marks = Object.fromEntries(text.trim().split('\n').map((l) => l.split(' ')).map(([n, t]) => [n, (Number(t) - started) / 1000]));
    }
  }
  if (!marks) throw new Error(`the editor never became ready:\n${stderr}`);
  await sleep(1500); // let the first paint and idle work settle before reading memory
  const memory = memoryOf(child.pid);
  child.kill('SIGTERM');
  await exited;
  return { marks, memory, stderr };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const results = [];
for (let run = 0; run < runs; run++) {
  const r = await oneRun(run);
  results.push(r);
  console.log(`run ${run + 1}: ${r.marks['editor-ready'].toFixed(0)} ms`);
}
const notes = new Set(results.flatMap((r) => r.stderr.split('\n').filter((l) => l.startsWith('Quarn Plotch:'))));
for (const n of notes) console.log(n);

const names = Object.keys(results[0].marks).sort((a, b) => results[0].marks[a] - results[0].marks[b]);
console.log('start-up milestones after exec (median ms):');
for (const n of names) {
  const xs = results.map((r) => r.marks[n]).filter((x) => x !== undefined);
  console.log(`  ${n.padEnd(16)} ${median(xs).toFixed(0).padStart(6)}`);
}
const ready = results.map((r) => r.marks['editor-ready']);
console.log(`exec to editor ready: median ${median(ready).toFixed(0)} ms over ${runs} runs (min ${Math.min(...ready).toFixed(0)}, max ${Math.max(...ready).toFixed(0)})`);
const mb = (kb) => (kb / 1024).toFixed(1);
const line = (kind) => {
  const rss = median(results.map((r) => r.memory[kind].rss));
  const pss = median(results.map((r) => r.memory[kind].pss));
  return `${kind} RSS ${mb(rss)} MB / PSS ${mb(pss)} MB`;
};
console.log(`memory (median): ${line('shell')}; ${line('web')}; ${line('network')}`);
