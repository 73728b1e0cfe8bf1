/**
 * The items in the order they were shown in (`shown`, a list of ids), so that rows stay
 * where the pointer found them while the list behind them is re-sorted. Items not shown
 * before come first, in the list's own order (a newest-first list puts new scenes there);
 * ids no longer in the list drop out.
 */
export function steadyOrder<T extends { id: string }>(items: readonly T[], shown: readonly string[]): T[] {
  const place = new Map(shown.map((id, i) => [id, i]));
  const fresh = items.filter((it) => !place.has(it.id));
  const kept = items.filter((it) => place.has(it.id)).sort((a, b) => place.get(a.id)! - place.get(b.id)!);
  return [...fresh, ...kept];
}
