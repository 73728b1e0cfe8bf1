// The functions of a Chromium CPU profile with the most self time and the most total time;
// times are divided by `per` (the runs the profile holds), `n` and `nTotal` rows of each.
export function profileTop(profile, n = 25, per = 1, nTotal = n) {
  const byId = new Map(profile.nodes.map((nd) => [nd.id, nd]));
  const parent = new Map();
  for (const nd of profile.nodes) for (const c of nd.children ?? []) parent.set(c, nd.id);
  const key = (nd) => `${nd.callFrame.functionName || '(anon)'} ${nd.callFrame.url.split('/').pop().split('?')[0]}:${nd.callFrame.lineNumber}`;
  const self = new Map();
  const total = new Map();
  const dt = profile.timeDeltas;
  let sum = 0;
  profile.samples.forEach((id, i) => {
    const d = dt[i + 1] ?? 0;
    sum += d;
    const nd = byId.get(id);
    self.set(key(nd), (self.get(key(nd)) ?? 0) + d);
    const seen = new Set();
    for (let p = id; p !== undefined; p = parent.get(p)) {
      const k = key(byId.get(p));
      if (seen.has(k)) continue;
      seen.add(k);
      total.set(k, (total.get(k) ?? 0) + d);
    }
  });
  const show = (m, rows) => [...m].sort((a, b) => b[1] - a[1]).slice(0, rows)
    .map(([k, v]) => `${(v / 1000 / per).toFixed(1).padStart(8)} ms ${((100 * v) / sum).toFixed(1).padStart(5)}%  ${k}`).join('\n');
  return `profiled ${(sum / 1000).toFixed(0)} ms\n-- self\n${show(self, n)}\n-- total\n${show(total, nTotal)}`;
}
