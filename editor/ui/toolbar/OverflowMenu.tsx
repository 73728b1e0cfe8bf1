// The "More" button and its menu: the right-hand controls that found no room in the bar.
import type { ReactNode } from 'react';
import { lineIcons } from '../icons';
import { iconButton } from './rightControls';
import { MenuCatcher, menuStyle } from './ToolbarMenus';
import type { RightControl } from './useToolbarFit';
import { useEscapeCloses } from '../useEscapeCloses';

interface OverflowMenuProps {
  controls: readonly RightControl[];
  open: boolean;
  onToggle(): void;
  onClose(): void;
  /** The grid or background menu, when it was opened from here. */
  children?: ReactNode;
}

export function OverflowMenu({ controls, open, onToggle, onClose, children }: OverflowMenuProps) {
  useEscapeCloses(open, onClose);
  return (
    <div style={{ position: 'relative', display: 'flex' }}>
      {iconButton({ id: 'more', title: 'More', icon: lineIcons.dots, active: open }, onToggle)}
      {open && (
        <>
          <MenuCatcher name="more" onClose={onClose} />
          <div className="fade-in" role="menu" data-menu="more" style={{ ...menuStyle, padding: 'var(--space-2)', minWidth: 200 }}>
            {controls.map((c) => (
              <button
                key={c.id}
                role="menuitem"
                className={c.active ? 'toolbar-menu-item active' : 'toolbar-menu-item'}
                data-more-item={c.id}
                title={c.title}
                disabled={c.disabled}
                onClick={(e) => {
                  onClose();
                  c.onMenuClick(e);
                }}
                onContextMenu={c.onMenuContextMenu}
              >
                {c.icon}
                <span>{c.label ?? c.title}</span>
              </button>
            ))}
          </div>
        </>
      )}
      {children}
    </div>
  );
}
