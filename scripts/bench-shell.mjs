// Times the desktop shell from exec to the editor's engine being ready, with
// the milestones the binary reports on the way, beside the floor: the same
// shell around a page that does nothing (quarn-plotch-floor). Also reads the
// processor time spent until ready and the resident (RSS) and proportional
// (PSS) memory of the shell, web and network processes. No WebDriver: each
// binary writes its own milestones when PLOTCH_STARTUP_REPORT names a file.
// Run through scripts/bench-shell.sh (it provides the display and the session
// bus).
//   node scripts/bench-shell.mjs RUNS WORK_DIR LABEL=BINARY...
// The programs take turns, so that all meet the same load on a shared
// machine. Each keeps a profile of its own, used once before the RUNS timed
// starts in it; PLOTCH_BENCH_FIRST first starts of each (default 2), each with
// a new profile, are spread over the same rounds. One untimed start of the
// first program brings up the session's own services before all of them.
// With a base binary, a floor built beside it may come as "base-floor".
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, readlinkSync, rmSync } from 'node:fs';
import { join } from 'node:path';

const [runsArg, workDir, ...programArgs] = process.argv.slice(2);
const runs = Number(runsArg ?? 7);
const firstStarts = Math.min(runs, Math.max(1, Number(process.env.PLOTCH_BENCH_FIRST ?? 2)));
const programs = programArgs.map((a) => [a.slice(0, a.indexOf('=')), a.slice(a.indexOf('=') + 1)]);
if (!workDir || programs.length === 0 || programs.some(([label, path]) => !label || !path)) {
  console.error('usage: node scripts/bench-shell.mjs RUNS WORK_DIR LABEL=BINARY...');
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

// The shell and every process below it (the web process may sit under bubblewrap), by kind.
function processTree(shellPid) {
  const all = processes();
  const below = new Set([shellPid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const p of all) if (below.has(p.ppid) && !below.has(p.pid)) below.add(p.pid), (grew = true);
  }
  return all.filter((q) => below.has(q.pid)).map((p) => ({
    ...p,
    kind: p.pid === shellPid ? 'shell' : p.exe.endsWith('WebKitWebProcess') ? 'web'
      : p.exe.endsWith('WebKitNetworkProcess') ? 'network' : 'other',
  }));
}

function memoryOf(shellPid) {
  const sum = { shell: { rss: 0, pss: 0 }, web: { rss: 0, pss: 0 }, network: { rss: 0, pss: 0 } };
  for (const p of processTree(shellPid).filter((q) => q.kind !== 'other')) {
    try {
      const m = memoryKb(p.pid);
      sum[p.kind].rss += m.rss;
      sum[p.kind].pss += m.pss;
    } catch {
      // gone meanwhile
    }
  }
  return sum;
}

// Processor time spent so far, in ms: of every process of the tree, and of the web process's
// main thread (where the page's scripts, layout and paint run). On a shared machine it moves far
// less with the load than the time on the clock does.
const TICKS_PER_S = 100;
function cpuMs(statPath) {
  const stat = readFileSync(statPath, 'utf8');
  const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return ((Number(f[11]) + Number(f[12])) * 1000) / TICKS_PER_S;
}
function cpuOf(shellPid) {
  const sum = { all: 0, webMain: 0 };
  for (const p of processTree(shellPid)) {
    try {
      sum.all += cpuMs(`/proc/${p.pid}/stat`);
      if (p.kind === 'web') sum.webMain += cpuMs(`/proc/${p.pid}/task/${p.pid}/stat`);
    } catch {
      // gone meanwhile
    }
  }
  return sum;
}

// A profile as a new user has it: nothing under home, configuration, cache or data.
function makeProfile(dir) {
  rmSync(dir, { recursive: true, force: true });
  for (const sub of ['home', 'config', 'cache', 'data']) mkdirSync(join(dir, sub), { recursive: true });
  return {
    HOME: join(dir, 'home'), XDG_CONFIG_HOME: join(dir, 'config'),
    XDG_CACHE_HOME: join(dir, 'cache'), XDG_DATA_HOME: join(dir, 'data'),
  };
}

async function oneRun(program, profile) {
  const report = join(workDir, 'startup.txt');
  rmSync(report, { force: true });
  const started = nowUs();
  const env = { ...process.env, ...profile, PLOTCH_STARTUP_REPORT: report };
  const child = spawn(program, [], { stdio: ['ignore', 'ignore', 'pipe'], env });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((r) => child.on('exit', r));
  const readMarks = () => Object.fromEntries(readFileSync(report, 'utf8').trim().split('\n').map((l) => l.split(' '))
    .map(([n, t]) => [n, (Number(t) - started) / 1000]));
  let ready = false;
  for (const until = Date.now() + 90_000; !ready && Date.now() < until; ) {
    await sleep(5);
    ready = existsSync(report) && readFileSync(report, 'utf8').includes('editor-ready');
  }
  if (!ready) {
    child.kill('SIGKILL');
    throw new Error(`the editor never became ready:\n${stderr}`);
  }
  const cpu = cpuOf(child.pid);
  await sleep(1500); // let the first paint and idle work settle before reading memory
  const marks = readMarks();
  const memory = memoryOf(child.pid);
  child.kill('SIGTERM');
  await exited;
  return { marks, memory, cpu, stderr };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const mb = (kb) => (kb / 1024).toFixed(1);
const FLOOR_MARGIN_MS = 250;
const FIRST_START_MARGIN_MS = 500;
const labels = programs.map(([label]) => label);
const inTurns = (round) => (round % 2 ? [...programs].reverse() : programs);

// A desktop session has its accessibility bus and portals running before any program starts; the
// session made for the bench starts them on the first program's call. An untimed start brings
// them up, so the first starts below meet a fresh profile, not a fresh session.
await oneRun(programs[0][1], makeProfile(join(workDir, 'profile-session')));
const first = Object.fromEntries(labels.map((label) => [label, []]));
const warm = Object.fromEntries(labels.map((label) => [label, []]));
// Each program's profile has seen one untimed start before its timed ones.
const profiles = {};
for (const [label, program] of programs) {
  profiles[label] = makeProfile(join(workDir, `profile-${label}`));
  await oneRun(program, profiles[label]);
}
// The first starts are spread over the rounds, so that they and the others meet the same load.
const firstIn = (run) => Math.floor(((run + 1) * firstStarts) / runs) > Math.floor((run * firstStarts) / runs);
let fresh = 0;
for (let run = 0; run < runs; run++) {
  for (const [label, program] of inTurns(run)) {
    if (firstIn(run)) {
      const r = await oneRun(program, makeProfile(join(workDir, `fresh-${fresh++}`)));
      first[label].push(r);
      console.log(`first start ${first[label].length} ${label}: ${r.marks['editor-ready'].toFixed(0)} ms`);
    }
    const r = await oneRun(program, profiles[label]);
    warm[label].push(r);
    console.log(`run ${run + 1} ${label}: ${r.marks['editor-ready'].toFixed(0)} ms`);
  }
}
const all = [...Object.values(first), ...Object.values(warm)].flat();
const notes = new Set(all.flatMap((r) => r.stderr.split('\n').filter((l) => l.startsWith('Quarn Plotch:'))));
for (const n of notes) console.log(n);

// What each milestone is, in the order the work happens.
const meaning = {
  'shell-started': 'the shell\'s own code runs',
  'gtk-ready': 'the display is open',
  registered: 'the single instance is held on the bus',
  'window-creating': 'the window is being made',
  'store-checked': 'the stored scenes are checked before the web engine opens them',
  'context-made': 'the web context (and its sandbox) is set up',
  'load-started': 'the web view asks for the page',
  'window-mapped': 'the window is on the screen',
  'page-committed': 'the page\'s first bytes are in',
  'page-parsed': 'the page is parsed',
  'dom-ready': 'the main script has run',
  'page-loaded': 'the page and its pictures are loaded',
  'engine-ready': 'the editor\'s engine exists',
  'first-paint': 'the first paint (the splash)',
  'editor-ready': 'the first frame with the engine',
};
const last = labels[labels.length - 1];
const order = warm[last][0].marks;
const names = [...new Set(all.flatMap((r) => Object.keys(r.marks)))]
  .sort((a, b) => (order[a] ?? Infinity) - (order[b] ?? Infinity));
const medianOf = (rs, n) => {
  const xs = rs.map((r) => r.marks[n]).filter((x) => x !== undefined);
  return xs.length ? median(xs) : undefined;
};
const cell = (x) => (x === undefined ? '-' : x.toFixed(0)).padStart(Math.max(6, ...labels.map((l) => l.length + 1)));
console.log(`start-up milestones after exec, median ms of ${runs} runs with a used profile:`);
console.log(`  ${''.padEnd(16)} ${labels.map((l) => l.padStart(cell(0).length)).join(' ')}`);
for (const n of names) {
  console.log(`  ${n.padEnd(16)} ${labels.map((l) => cell(medianOf(warm[l], n))).join(' ')}   ${meaning[n] ?? ''}`);
}
console.log(`  ${'first start'.padEnd(16)} ${labels.map((l) => cell(medianOf(first[l], 'editor-ready'))).join(' ')}   editor ready with a fresh profile (${firstStarts} each)`);
// Each program against its own floor: "base-floor" is the floor built with the base binary.
const floorOf = (label) => {
  const f = label === 'base' && warm['base-floor'] ? 'base-floor' : 'floor';
  return label.endsWith('floor') || !warm[f] ? undefined : median(warm[f].map((r) => r.marks['editor-ready']));
};
for (const label of labels) {
  const ready = warm[label].map((r) => r.marks['editor-ready']);
  const readyMs = median(ready);
  const firstMs = median(first[label].map((r) => r.marks['editor-ready']));
  const rss = (kind) => median(warm[label].map((r) => r.memory[kind].rss));
  const pss = (kind) => median(warm[label].map((r) => r.memory[kind].pss));
  const line = (kind) => `${kind} RSS ${mb(rss(kind))} MB / PSS ${mb(pss(kind))} MB`;
  const floor = floorOf(label);
  const overFloor = floor !== undefined ? `, ${(readyMs - floor).toFixed(0)} ms over the floor (target ${FLOOR_MARGIN_MS})` : '';
  console.log(`${label}: exec to editor ready: median ${readyMs.toFixed(0)} ms over ${runs} runs (min ${Math.min(...ready).toFixed(0)}, max ${Math.max(...ready).toFixed(0)})${overFloor}`);
  console.log(`${label}: first start ${firstMs.toFixed(0)} ms, ${(firstMs - readyMs).toFixed(0)} ms over a used profile (target ${FIRST_START_MARGIN_MS})`);
  console.log(`${label}: memory (median): ${line('shell')}; ${line('web')}; ${line('network')}`);
  const cpu = (kind) => median(warm[label].map((r) => r.cpu[kind])).toFixed(0);
  console.log(`${label}: processor time to ready (median): ${cpu('all')} ms in all its processes, ${cpu('webMain')} ms on the web process's main thread`);
  // From the page's first bytes on, leaving out the start of the web process, which the floor
  // shares and which alone moves the time from exec by tens of ms between runs. Each run is listed:
  // on this kind of machine one binary's runs fall into a quicker and a slower group.
  const page = warm[label].filter((r) => r.marks['page-committed'] !== undefined)
    .map((r) => r.marks['editor-ready'] - r.marks['page-committed']).sort((a, b) => a - b);
  if (page.length) {
    console.log(`${label}: page's first bytes to editor ready: median ${median(page).toFixed(0)} ms (${page.map((x) => x.toFixed(0)).join(' ')})`);
  }
}
