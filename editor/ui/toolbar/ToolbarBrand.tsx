// The toolbar's left group: the way home, the logo and the program's name.
import type { RefObject } from 'react';
import { lineIcons } from '../icons';

/** The 18-pixel logo: a hexagon on a corner with a vertical and a diagonal stroke inside. */
function ToolbarLogo() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="var(--text-tertiary)" strokeWidth={1.6} aria-hidden="true">
      <path d="M12 2.5l8.2 4.75v9.5L12 21.5l-8.2-4.75v-9.5z" strokeLinejoin="round" />
      <path d="M12 7v10M8.5 15l7-6" strokeLinecap="round" />
    </svg>
  );
}

export function ToolbarBrand({ groupRef, onHome }: { groupRef: RefObject<HTMLDivElement | null>; onHome?(): void }) {
  return (
    <div ref={groupRef} style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)', minWidth: 150, flexShrink: 0 }}>
      {onHome && (
        <button className="tool-btn" title="Home — all scenes" onClick={onHome}>
          {lineIcons.home}
        </button>
      )}
      <ToolbarLogo />
      <span style={{ fontSize: 'var(--text-md)', color: 'var(--text-secondary)', whiteSpace: 'nowrap' }}>Quarn Plotch</span>
    </div>
  );
}
