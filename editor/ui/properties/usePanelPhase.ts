import { useEffect, useState } from 'react';

export type PanelPhaseName = 'entering' | 'visible' | 'exiting';
export interface PanelPhase {
  mounted: boolean;
  phase: PanelPhaseName;
}

/** How long a hidden floating panel stays in the page while it fades out. */
export const PANEL_EXIT_MS = 110;

/** Fade phases of a floating panel: "entering", then "visible" next frame; "exiting", then gone. */
export function usePanelPhase(show: boolean): PanelPhase {
  const [state, setState] = useState<PanelPhase>(() => ({ mounted: show, phase: show ? 'visible' : 'exiting' }));

  useEffect(() => {
    if (show) {
      setState({ mounted: true, phase: 'entering' });
      const frame = requestAnimationFrame(() => setState({ mounted: true, phase: 'visible' }));
      return () => cancelAnimationFrame(frame);
    }
    setState((s) => (s.mounted ? { mounted: true, phase: 'exiting' } : s));
    const timer = setTimeout(() => setState({ mounted: false, phase: 'exiting' }), PANEL_EXIT_MS);
    return () => clearTimeout(timer);
  }, [show]);

  // Shown from the very render that sets `show`, before the effect has run.
  if (show && !state.mounted) return { mounted: true, phase: 'entering' };
  return state;
}
