// Keeps the toolbar's right-hand group beside the tools, moving what has no room to a menu.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type MouseEvent, type ReactNode, type RefObject } from 'react';
import { planToolbarFit, type FitItem, type FitPlan } from '../toolbarFit';

/** One control of the right-hand group, as the bar draws it and as its overflow-menu entry acts. */
export interface RightControl {
  id: string;
  title: string;
  /** The menu text, where it differs from the title. */
  label?: string;
  icon: ReactNode;
  bar(compact: boolean): ReactNode;
  onMenuClick(e: MouseEvent): void;
  onMenuContextMenu?(e: MouseEvent): void;
  disabled?: boolean;
  active?: boolean;
  /** Drawn as a bare icon when room is short. */
  compactable?: boolean;
}

const ICON_BUTTON_WIDTH = 34;
const FULL_PLAN: FitPlan = { compactLinks: false, overflow: 0 };

/**
 * Keeps the right-hand group beside the tools: measures what each control
 * takes and plans which links go compact and which controls go to the menu.
 */
export function useToolbarFit(
  refs: { bar: RefObject<HTMLDivElement | null>; left: RefObject<HTMLDivElement | null>; tools: RefObject<HTMLDivElement | null>; right: RefObject<HTMLDivElement | null> },
  controls: readonly RightControl[],
): FitPlan {
  const [plan, setPlan] = useState<FitPlan>(FULL_PLAN);
  // Widths seen so far, by control id (":compact" for the bare form); hidden controls keep theirs.
  const widths = useRef(new Map<string, number>());
  const latest = useRef(controls);
  latest.current = controls;

  const fit = useCallback(() => {
    const bar = refs.bar.current;
    const left = refs.left.current;
    const tools = refs.tools.current;
    const right = refs.right.current;
    if (!bar || !left || !tools || !right) return;
    for (const el of right.querySelectorAll<HTMLElement>('[data-fit]')) {
      const key = el.dataset.fit + (el.dataset.compact ? ':compact' : '');
      widths.current.set(key, el.getBoundingClientRect().width);
    }
    const bs = getComputedStyle(bar);
    const barGap = parseFloat(bs.columnGap) || 0;
    const room = bar.clientWidth - (parseFloat(bs.paddingLeft) || 0) - (parseFloat(bs.paddingRight) || 0) - 2 * barGap
      - left.getBoundingClientRect().width - tools.getBoundingClientRect().width;
    const gap = parseFloat(getComputedStyle(right).columnGap) || 0;
    const w = widths.current;
    const items: FitItem[] = latest.current.map((c) => ({
      id: c.id,
      full: w.get(c.id) ?? ICON_BUTTON_WIDTH,
      compact: c.compactable ? w.get(`${c.id}:compact`) ?? ICON_BUTTON_WIDTH : undefined,
    }));
    const next = planToolbarFit(items, room, gap, w.get('more') ?? ICON_BUTTON_WIDTH);
    setPlan((p) => (p.compactLinks === next.compactLinks && p.overflow === next.overflow ? p : next));
  }, [refs]);

  const shape = controls.map((c) => c.id).join(' ');
  useLayoutEffect(fit, [fit, shape, plan]);

  useEffect(() => {
    const watched = [refs.bar.current, refs.left.current, refs.tools.current, refs.right.current];
    if (typeof ResizeObserver === 'undefined') {
      window.addEventListener('resize', fit);
      return () => window.removeEventListener('resize', fit);
    }
    const ro = new ResizeObserver(() => fit());
    for (const el of watched) if (el) ro.observe(el);
    return () => ro.disconnect();
  }, [fit, refs]);

  return plan;
}
