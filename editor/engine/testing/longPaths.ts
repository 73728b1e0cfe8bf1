// Test and bench fixture: a long path that crosses itself many times in a small box.
type Commands = (string | number)[][];

/** `n` cubic curves crossing each other inside a 100 × 60 box, as a crafted file may hold them; `every` closes a subpath after so many. */
export function crossingPath(n: number, every = 0): Commands {
  const out: Commands = [['M', 0, 0]];
  for (let i = 0; i < n; i++) {
    out.push(['C', i % 97, (i * 7) % 53, (i * 3) % 89, i % 41, (i * 11) % 101, (i * 5) % 61]);
    if (every && i % every === every - 1) out.push(['Z']);
  }
  return out;
}
