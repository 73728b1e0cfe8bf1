// Short messages at the bottom of the window; every flow reports through showToast.
import { useSyncExternalStore } from 'react';
import { newToastId } from '../scenes/ids';

export interface Toast { id: string; msg: string; }

export const TOAST_MS = 2600;

let toasts: readonly Toast[] = [];
const watchers = new Set<() => void>();

function publish(next: readonly Toast[]): void {
  toasts = next;
  for (const w of watchers) w();
}

/** Shows a message for 2.6 s; equal texts are not merged. Its identity never changes. */
export function showToast(msg: string): void {
  const id = newToastId();
  publish([...toasts, { id, msg }]);
  setTimeout(() => publish(toasts.filter((t) => t.id !== id)), TOAST_MS);
}

export const currentToasts = (): readonly Toast[] => toasts;

function subscribe(w: () => void): () => void {
  watchers.add(w);
  return () => watchers.delete(w);
}

export function useToasts(): readonly Toast[] {
  return useSyncExternalStore(subscribe, currentToasts);
}

export function ToastColumn() {
  const list = useToasts();
  return (
    <div className="toast-wrap">
      {list.map((t) => <div key={t.id} className="toast">{t.msg}</div>)}
    </div>
  );
}
