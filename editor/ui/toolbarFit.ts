// Which right-hand toolbar controls fit beside the tools: first the outward
// links lose their text, then controls move, from the right end inwards,
// into the overflow menu. The last control (Export) always stays.

export interface FitItem {
  id: string;
  /** Width in pixels as normally drawn. */
  full: number;
  /** Width when drawn compact (the outward links as bare icons); absent when it has no compact form. */
  compact?: number;
}

export interface FitPlan {
  compactLinks: boolean;
  /** How many controls, counted from the right end but never the last one, live in the overflow menu. */
  overflow: number;
}

function rowWidth(items: readonly FitItem[], compact: boolean, gap: number): number {
  if (items.length === 0) return 0;
  const sum = items.reduce((s, it) => s + (compact && it.compact !== undefined ? it.compact : it.full), 0);
  return sum + gap * (items.length - 1);
}

/** The plan for `items` (left to right) in `room` pixels, with `gap` between controls and a `more` button. */
export function planToolbarFit(items: readonly FitItem[], room: number, gap: number, more: number): FitPlan {
  if (rowWidth(items, false, gap) <= room) return { compactLinks: false, overflow: 0 };
  if (rowWidth(items, true, gap) <= room) return { compactLinks: true, overflow: 0 };
  const movable = Math.max(0, items.length - 1);
  for (let k = 1; k <= movable; k++) {
    const shown = [...items.slice(0, movable - k), ...items.slice(movable)];
    if (rowWidth(shown, true, gap) + gap + more <= room) return { compactLinks: true, overflow: k };
  }
  return { compactLinks: true, overflow: movable };
}

/** The ids of the controls that the plan moves into the overflow menu, left to right. */
export function overflowIds(ids: readonly string[], plan: FitPlan): string[] {
  const movable = Math.max(0, ids.length - 1);
  return ids.slice(movable - Math.min(plan.overflow, movable), movable);
}
