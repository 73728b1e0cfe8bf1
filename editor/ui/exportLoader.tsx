// The export code, with the PDF, slide and archive libraries behind it, is
// fetched on first use or once the editor has started, never on the way to
// the first screen.
import { useEffect, useState } from 'react';
import type { ExportDialogProps, ExportEngine } from '../export';

export type ExportModule = typeof import('../export');

let loading: Promise<ExportModule> | null = null;
let loaded: ExportModule | null = null;

/** The export module; a failed load is tried again at the next call. */
export function loadExport(load: () => Promise<ExportModule> = () => import('../export')): Promise<ExportModule> {
  loading ??= load().then(
    (m) => (loaded = m),
    (e: unknown) => {
      loading = null;
      throw e;
    },
  );
  return loading;
}

/**
 * Runs `use` with the export module: within the caller's task when it is in
 * (so that a key's clipboard write or print window keeps the user's gesture),
 * else once it has loaded.
 */
export function withExport<T>(use: (m: ExportModule) => T | Promise<T>): Promise<T> {
  if (loaded) {
    try {
      return Promise.resolve(use(loaded));
    } catch (e) {
      return Promise.reject(e);
    }
  }
  return loadExport().then(use);
}

const IDLE_FALLBACK_MS = 1000;

/** Runs `work` when the page next idles (or after a second where it cannot tell); answers a cancel. */
export function whenIdle(work: () => void): () => void {
  if (typeof requestIdleCallback === 'function') {
    const id = requestIdleCallback(work, { timeout: 3 * IDLE_FALLBACK_MS });
    return () => cancelIdleCallback(id);
  }
  const id = setTimeout(work, IDLE_FALLBACK_MS);
  return () => clearTimeout(id);
}

export type ExportDialogHostProps = Omit<ExportDialogProps, 'frameCount'> & {
  engine: ExportEngine | null;
  showToast: (msg: string) => void;
};

/** The export dialog once its code is in; if that cannot load, says so and closes. */
export function ExportDialogHost({ engine, showToast, ...props }: ExportDialogHostProps) {
  const [mod, setMod] = useState<ExportModule | null>(loaded);
  const { onClose } = props;
  useEffect(() => {
    if (mod) return;
    let live = true;
    loadExport().then(
      (m) => live && setMod(m),
      (e: unknown) => {
        if (!live) return;
        showToast(`Export could not load: ${e instanceof Error ? e.message : String(e)}`);
        onClose();
      },
    );
    return () => {
      live = false;
    };
  }, [mod, onClose, showToast]);
  return mod && <mod.ExportDialog {...props} frameCount={mod.countFrames(engine)} />;
}
