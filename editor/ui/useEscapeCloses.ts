import { useEffect, useRef } from 'react';

/**
 * While `open`, Escape calls `close` and goes no further: a popover or menu takes it on the way
 * down, after an open dialog (which listens on the window) and before the engine and the
 * editor's keys, so one Escape closes only what is on top.
 */
export function useEscapeCloses(open: boolean, close: () => void): void {
  const closeRef = useRef(close);
  closeRef.current = close;
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      closeRef.current();
    };
    document.addEventListener('keydown', onKey, true);
    return () => document.removeEventListener('keydown', onKey, true);
  }, [open]);
}
