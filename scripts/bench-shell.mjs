// Times the desktop shell from exec to the editor's engine being ready, with
// the milestones the binary reports on the way, and reads the resident (RSS)
// and proportional (PSS) memory of the shell, web and network processes.
// No WebDriver: the binary writes its own milestones when PLOTCH_STARTUP_REPORT
// names a file. Run through scripts/bench-shell.sh (it provides the display
// and the session bus).
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, readlinkSync, rmSync } from 'node:fs';
import { join } from 'node:path';

const [binary, runsArg, workDir, baseBinary] = process.argv.slice(2);
const runs = Number(runsArg ?? 7);
if (!binary || !workDir) {
  console.error('usage: node scripts/bench-shell.mjs BINARY RUNS WORK_DIR [BASE_BINARY]');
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

async function oneRun(run, program) {
  const report = join(workDir, `startup-${run}.txt`);
  rmSync(report, { force: true });
  const started = nowUs();
  const child = spawn(program, [], { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, PLOTCH_STARTUP_REPORT: report } });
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
const mb = (kb) => (kb / 1024).toFixed(1);
const TARGET_MS = 500;

// With a base binary the two take turns, so that both meet the same load on a shared machine.
const programs = baseBinary ? [['base', baseBinary], ['this', binary]] : [['this', binary]];
const results = Object.fromEntries(programs.map(([label]) => [label, []]));
for (let run = 0; run < runs; run++) {
  for (const [label, program] of run % 2 ? [...programs].reverse() : programs) {
    const r = await oneRun(run, program);
    results[label].push(r);
    console.log(`run ${run + 1}${baseBinary ? ` ${label}` : ''}: ${r.marks['editor-ready'].toFixed(0)} ms`);
  }
}
const all = Object.values(results).flat();
const notes = new Set(all.flatMap((r) => r.stderr.split('\n').filter((l) => l.startsWith('Quarn Plotch:'))));
for (const n of notes) console.log(n);

const labels = programs.map(([label]) => label);
const first = results[labels[labels.length - 1]][0].marks;
const names = [...new Set(all.flatMap((r) => Object.keys(r.marks)))]
  .sort((a, b) => (first[a] ?? Infinity) - (first[b] ?? Infinity));
const cell = (label, n) => {
  const xs = results[label].map((r) => r.marks[n]).filter((x) => x !== undefined);
  return (xs.length ? median(xs).toFixed(0) : '-').padStart(6);
};
console.log(`start-up milestones after exec (median ms)${baseBinary ? `: ${labels.join(' / ')}` : ''}:`);
for (const n of names) console.log(`  ${n.padEnd(16)} ${labels.map((l) => cell(l, n)).join(' ')}`);
for (const label of labels) {
  const ready = results[label].map((r) => r.marks['editor-ready']);
  const rss = (kind) => median(results[label].map((r) => r.memory[kind].rss));
  const pss = (kind) => median(results[label].map((r) => r.memory[kind].pss));
  const line = (kind) => `${kind} RSS ${mb(rss(kind))} MB / PSS ${mb(pss(kind))} MB`;
  const who = baseBinary ? `${label}: ` : '';
  console.log(`${who}exec to editor ready: median ${median(ready).toFixed(0)} ms (target ${TARGET_MS} ms) over ${runs} runs (min ${Math.min(...ready).toFixed(0)}, max ${Math.max(...ready).toFixed(0)})`);
  console.log(`${who}memory (median): ${line('shell')}; ${line('web')}; ${line('network')}`);
}
