import type { ReactElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';

export interface Mounted {
  host: HTMLDivElement;
  rerender(el: ReactElement): void;
  unmount(): void;
}

/** Renders a component into a fresh element for browser tests. */
export function mount(el: ReactElement): Mounted {
  const host = document.createElement('div');
  document.body.appendChild(host);
  const root = createRoot(host);
  flushSync(() => root.render(el));
  return {
    host,
    rerender: (next) => flushSync(() => root.render(next)),
    unmount: () => {
      flushSync(() => root.unmount());
      host.remove();
    },
  };
}
