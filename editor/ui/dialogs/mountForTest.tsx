import type { ReactElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';

// Renders a component into a fresh div for browser tests; `rerender` swaps its props.
export interface Mounted {
  host: HTMLDivElement;
  rerender(el: ReactElement): void;
  unmount(): void;
}

export function mount(el: ReactElement): Mounted {
  const host = document.createElement('div');
  document.body.appendChild(host);
  const root: Root = createRoot(host);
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
