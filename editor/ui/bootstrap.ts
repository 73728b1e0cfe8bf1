// Start-up steps of the page that run before and around the first render.
import { storageKeys } from '../scenes/store';

export type Theme = 'dark' | 'light';

/** The stored theme; anything unreadable counts as dark. */
export function storedTheme(read: (key: string) => string | null): Theme {
  try {
    const text = read(storageKeys.prefs);
    if (text === null) return 'dark';
    const prefs: unknown = JSON.parse(text);
    return (prefs as { theme?: unknown }).theme === 'light' ? 'light' : 'dark';
  } catch {
    return 'dark';
  }
}

/** Puts the "light" class on the document root before the first paint when the stored theme asks for it. */
export function applyStoredTheme(root: HTMLElement = document.documentElement): void {
  let read: (key: string) => string | null;
  try {
    const storage = window.localStorage;
    read = (key) => storage.getItem(key);
  } catch {
    return;
  }
  if (storedTheme(read) === 'light') root.classList.add('light');
}

export interface WorkerSetting {
  hasServiceWorker: boolean;
  desktop: boolean;
  protocol: string;
}

/** The offline worker belongs to the web edition over https only, never to the desktop shell. */
export const wantsServiceWorker = (s: WorkerSetting): boolean => s.hasServiceWorker && !s.desktop && s.protocol === 'https:';

export function registerServiceWorker(desktop: boolean): void {
  const setting = { hasServiceWorker: 'serviceWorker' in navigator, desktop, protocol: location.protocol };
  if (!wantsServiceWorker(setting)) return;
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('/sw.js').catch(() => {
      // Without the worker the page still works, only not offline.
    });
  });
}
