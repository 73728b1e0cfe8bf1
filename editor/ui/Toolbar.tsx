import { useMemo, useRef, useState, type CSSProperties, type MouseEvent } from 'react';
import type { BackgroundKey, GridMode, ToolId } from '../engine/core/types';
import type { CommandRunner } from './commands';
import { overflowIds } from './toolbarFit';
import { OverflowMenu } from './toolbar/OverflowMenu';
import { rightControls } from './toolbar/rightControls';
import { ToolbarBrand } from './toolbar/ToolbarBrand';
import { BackgroundMenu, GridSizeMenu } from './toolbar/ToolbarMenus';
import { ToolButtons } from './toolbar/ToolButtons';
import { useToolbarFit } from './toolbar/useToolbarFit';

export interface ToolbarProps {
  tool: ToolId;
  /** The command table, bound to the App's state: tools, grid, snap, undo, redo, clear and export run through it. */
  commands: CommandRunner;
  gridMode: GridMode;
  gridSize: number;
  onGridSize(size: number): void;
  background: BackgroundKey;
  onBackground(key: BackgroundKey): void;
  snapEnabled: boolean;
  theme: 'dark' | 'light';
  onToggleTheme(): void;
  onShare?(readOnly: boolean): void;
  onHome?(): void;
  isDesktop: boolean;
}

const barStyle: CSSProperties = {
  height: 'var(--toolbar-h)',
  background: 'var(--bg-surface)',
  borderBottom: '1px solid var(--border-subtle)',
  display: 'flex',
  alignItems: 'center',
  padding: '0 var(--space-4)',
  gap: 'var(--space-4)',
  position: 'relative',
  zIndex: 50,
  flexShrink: 0,
};

/** Above the floating panels (100), below the read-only banner and the dialogs. */
const MENU_LIFT_Z = 150;

/** The bar across the top: home, logo and name; the tools; the view, edit and export controls. */
export function Toolbar(props: ToolbarProps) {
  const [gridMenuOpen, setGridMenuOpen] = useState(false);
  const [bgMenuOpen, setBgMenuOpen] = useState(false);
  const [moreOpen, setMoreOpen] = useState(false);
  const barRef = useRef<HTMLDivElement>(null);
  const leftRef = useRef<HTMLDivElement>(null);
  const toolsRef = useRef<HTMLDivElement>(null);
  const rightRef = useRef<HTMLDivElement>(null);
  const refs = useMemo(() => ({ bar: barRef, left: leftRef, tools: toolsRef, right: rightRef }), []);

  const controls = rightControls({
    ...props,
    onGridContextMenu: (e: MouseEvent) => {
      e.preventDefault();
      setMoreOpen(false);
      setGridMenuOpen((open) => !open);
    },
    openBackgroundMenu: () => {
      setMoreOpen(false);
      setBgMenuOpen((open) => !open);
    },
  });

  const plan = useToolbarFit(refs, controls);
  const moved = new Set(overflowIds(controls.map((c) => c.id), plan));
  const menuHost = (id: string) => (moved.has(id) ? 'more' : id);

  const menusAt = (host: string) => (
    <>
      {menuHost('grid') === host && gridMenuOpen && (
        <GridSizeMenu gridSize={props.gridSize} onGridSize={props.onGridSize} onClose={() => setGridMenuOpen(false)} />
      )}
      {menuHost('background') === host && bgMenuOpen && (
        <BackgroundMenu background={props.background} onBackground={props.onBackground} onClose={() => setBgMenuOpen(false)} />
      )}
    </>
  );

  const overflowed = controls.filter((c) => moved.has(c.id));
  // The overflow menu drops down where the properties panel floats; while it (or a menu opened from it) is up,
  // the bar rises above the panels so that every entry takes its click.
  const liftMenus = moreOpen || (gridMenuOpen && moved.has('grid')) || (bgMenuOpen && moved.has('background'));
  const last = controls[controls.length - 1];
  const inBar = controls.filter((c) => !moved.has(c.id) && c !== last);

  return (
    <div className="toolbar" ref={barRef} style={liftMenus ? { ...barStyle, zIndex: MENU_LIFT_Z } : barStyle}>
      <ToolbarBrand groupRef={leftRef} onHome={props.onHome} />
      <ToolButtons groupRef={toolsRef} tool={props.tool} commands={props.commands} />
      <div ref={rightRef} style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)', flexShrink: 0 }}>
        {inBar.map((c) => (
          <div key={c.id} style={{ position: 'relative', display: 'flex' }}>
            {c.bar(plan.compactLinks)}
            {menusAt(c.id)}
          </div>
        ))}
        {overflowed.length > 0 && (
          <OverflowMenu
            controls={overflowed}
            open={moreOpen}
            onToggle={() => {
              setGridMenuOpen(false);
              setBgMenuOpen(false);
              setMoreOpen((open) => !open);
            }}
            onClose={() => setMoreOpen(false)}
          >
            {menusAt('more')}
          </OverflowMenu>
        )}
        {last.bar(false)}
      </div>
    </div>
  );
}
