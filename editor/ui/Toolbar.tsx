import {
  useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type MouseEvent, type ReactNode, type RefObject,
} from 'react';
import { backgroundColors, lightBackgrounds } from '../engine/core/tables';
import type { BackgroundKey, GridMode, ToolId } from '../engine/core/types';
import { command, commandTitle, toolButtonTitle, toolButtons, type CommandRunner } from './commands';
import { lineIcons } from './icons';
import { openOutward, outwardLinks } from './links';
import { overflowIds, planToolbarFit, type FitItem, type FitPlan } from './toolbarFit';

export const backgroundChoices: readonly { id: BackgroundKey; label: string }[] = [
  { id: 'quarn', label: 'Quarn' },
  { id: 'black', label: 'Black' },
  { id: 'grey', label: 'Grey' },
  { id: 'white', label: 'White' },
  { id: 'parchment', label: 'Parchment' },
  { id: 'blueprint', label: 'Blueprint' },
  { id: 'legal', label: 'Legal' },
];

export const gridSizeChoices: readonly number[] = [5, 10, 20, 50];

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

const catcherStyle: CSSProperties = { position: 'fixed', inset: 0, zIndex: 60, background: 'transparent' };

const menuStyle: CSSProperties = {
  position: 'absolute',
  top: 36,
  right: 0,
  zIndex: 61,
  background: 'var(--bg-elevated)',
  border: '1px solid var(--border-strong)',
  borderRadius: 'var(--radius-sm)',
};

const linkButtonStyle: CSSProperties = { height: 30, padding: '0 10px', whiteSpace: 'nowrap', flexShrink: 0 };

const gridIcon = (mode: GridMode) => (mode === 'off' ? lineIcons.gridOff : mode === 'dot' ? lineIcons.gridDot : lineIcons.gridLine);

/** The 18-pixel logo: a hexagon on a corner with a vertical and a diagonal stroke inside. */
function ToolbarLogo() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="var(--text-tertiary)" strokeWidth={1.6} aria-hidden="true">
      <path d="M12 2.5l8.2 4.75v9.5L12 21.5l-8.2-4.75v-9.5z" strokeLinejoin="round" />
      <path d="M12 7v10M8.5 15l7-6" strokeLinecap="round" />
    </svg>
  );
}

function BackgroundRow({ id, label, current, onPick }: { id: BackgroundKey; label: string; current: boolean; onPick(): void }) {
  const [hover, setHover] = useState(false);
  return (
    <button
      data-background={id}
      onClick={onPick}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 'var(--space-3)',
        width: '100%',
        padding: 'var(--space-2)',
        borderRadius: 'var(--radius-sm)',
        fontSize: 'var(--text-sm)',
        textAlign: 'left',
        color: current ? 'var(--text-primary)' : 'var(--text-secondary)',
        background: hover ? 'var(--bg-hover)' : 'transparent',
      }}
    >
      <span
        style={{
          width: 16,
          height: 16,
          flexShrink: 0,
          borderRadius: 3,
          background: backgroundColors[id],
          border: current ? '2px solid var(--accent)' : '1px solid var(--border-strong)',
        }}
      />
      {label}
    </button>
  );
}

/** One control of the right-hand group, as the bar draws it and as its overflow-menu entry acts. */
interface RightControl {
  id: string;
  title: string;
  /** The menu text, where it differs from the title. */
  label?: string;
  icon: ReactNode;
  bar(compact: boolean): ReactNode;
  onMenuClick(e: MouseEvent): void;
  onMenuContextMenu?(e: MouseEvent): void;
  disabled?: boolean;
  active?: boolean;
  /** Drawn as a bare icon when room is short. */
  compactable?: boolean;
}

const ICON_BUTTON_WIDTH = 34;
/** Above the floating panels (100), below the read-only banner and the dialogs. */
const MENU_LIFT_Z = 150;
const FULL_PLAN: FitPlan = { compactLinks: false, overflow: 0 };

/**
 * Keeps the right-hand group beside the tools: measures what each control
 * takes and plans which links go compact and which controls go to the menu.
 */
function useToolbarFit(
  refs: { bar: RefObject<HTMLDivElement | null>; left: RefObject<HTMLDivElement | null>; tools: RefObject<HTMLDivElement | null>; right: RefObject<HTMLDivElement | null> },
  controls: readonly RightControl[],
): FitPlan {
  const [plan, setPlan] = useState<FitPlan>(FULL_PLAN);
  // Widths seen so far, by control id (":compact" for the bare form); hidden controls keep theirs.
  const widths = useRef(new Map<string, number>());
  const latest = useRef(controls);
  latest.current = controls;

  const fit = useCallback(() => {
    const bar = refs.bar.current;
    const left = refs.left.current;
    const tools = refs.tools.current;
    const right = refs.right.current;
    if (!bar || !left || !tools || !right) return;
    for (const el of right.querySelectorAll<HTMLElement>('[data-fit]')) {
      const key = el.dataset.fit + (el.dataset.compact ? ':compact' : '');
      widths.current.set(key, el.getBoundingClientRect().width);
    }
    const bs = getComputedStyle(bar);
    const barGap = parseFloat(bs.columnGap) || 0;
    const room = bar.clientWidth - (parseFloat(bs.paddingLeft) || 0) - (parseFloat(bs.paddingRight) || 0) - 2 * barGap
      - left.getBoundingClientRect().width - tools.getBoundingClientRect().width;
    const gap = parseFloat(getComputedStyle(right).columnGap) || 0;
    const w = widths.current;
    const items: FitItem[] = latest.current.map((c) => ({
      id: c.id,
      full: w.get(c.id) ?? ICON_BUTTON_WIDTH,
      compact: c.compactable ? w.get(`${c.id}:compact`) ?? ICON_BUTTON_WIDTH : undefined,
    }));
    const next = planToolbarFit(items, room, gap, w.get('more') ?? ICON_BUTTON_WIDTH);
    setPlan((p) => (p.compactLinks === next.compactLinks && p.overflow === next.overflow ? p : next));
  }, [refs]);

  const shape = controls.map((c) => c.id).join(' ');
  useLayoutEffect(fit, [fit, shape, plan]);

  useEffect(() => {
    const watched = [refs.bar.current, refs.left.current, refs.tools.current, refs.right.current];
    if (typeof ResizeObserver === 'undefined') {
      window.addEventListener('resize', fit);
      return () => window.removeEventListener('resize', fit);
    }
    const ro = new ResizeObserver(() => fit());
    for (const el of watched) if (el) ro.observe(el);
    return () => ro.disconnect();
  }, [fit, refs]);

  return plan;
}

function MenuCatcher({ name, onClose }: { name: string; onClose(): void }) {
  return <div data-catcher={name} style={catcherStyle} onClick={onClose} />;
}

/** The bar across the top: home, logo and name; the tools; the view, edit and export controls. */
export function Toolbar(props: ToolbarProps) {
  const { tool, gridMode, gridSize, background, snapEnabled, theme, isDesktop, commands } = props;
  const [gridMenuOpen, setGridMenuOpen] = useState(false);
  const [bgMenuOpen, setBgMenuOpen] = useState(false);
  const [moreOpen, setMoreOpen] = useState(false);
  const barRef = useRef<HTMLDivElement>(null);
  const leftRef = useRef<HTMLDivElement>(null);
  const toolsRef = useRef<HTMLDivElement>(null);
  const rightRef = useRef<HTMLDivElement>(null);
  const refs = useMemo(() => ({ bar: barRef, left: leftRef, tools: toolsRef, right: rightRef }), []);
  const bgIsLight = lightBackgrounds.includes(background);
  const otherTheme = theme === 'dark' ? 'light' : 'dark';

  const onGridContextMenu = (e: MouseEvent) => {
    e.preventDefault();
    setMoreOpen(false);
    setGridMenuOpen((open) => !open);
  };

  const iconButton = (c: { id: string; title: string; icon: ReactNode; disabled?: boolean; active?: boolean }, onClick: (e: MouseEvent) => void, extra: { onContextMenu?(e: MouseEvent): void; style?: CSSProperties; children?: ReactNode } = {}) => (
    <button
      className={c.active ? 'tool-btn active' : 'tool-btn'}
      data-control={c.id}
      data-fit={c.id}
      disabled={c.disabled}
      title={c.title}
      onClick={onClick}
      onContextMenu={extra.onContextMenu}
      style={{ flexShrink: 0, ...extra.style }}
    >
      {extra.children ?? c.icon}
    </button>
  );

  const runner = (id: string) => () => {
    commands.run(id);
  };

  const bgIndicator = (
    <span
      className="color-swatch-indicator"
      style={{ background: backgroundColors[background], border: bgIsLight ? 'none' : '1px solid rgba(255,255,255,0.18)' }}
    />
  );

  const linkControl = (id: string, title: string, text: string, url: string, icon: ReactNode): RightControl => ({
    id,
    title,
    label: text,
    icon,
    compactable: true,
    bar: (compact) => (
      <button
        className="btn"
        data-control={id}
        data-fit={id}
        data-compact={compact ? '1' : undefined}
        aria-label={compact ? text : undefined}
        style={linkButtonStyle}
        title={title}
        onClick={() => openOutward(url)}
      >
        {compact ? icon : <>{text} {lineIcons.external}</>}
      </button>
    ),
    onMenuClick: () => openOutward(url),
  });

  const controls: RightControl[] = [];
  const grid = { id: 'grid', title: `Grid: ${gridMode} (${command('cycleGrid').keyText}) — right-click for size`, icon: gridIcon(gridMode) };
  controls.push({ ...grid, bar: () => iconButton(grid, runner('cycleGrid'), { onContextMenu: onGridContextMenu }), onMenuClick: runner('cycleGrid'), onMenuContextMenu: onGridContextMenu });
  const snap = { id: 'snap', title: `Smart snap: ${snapEnabled ? 'on' : 'off'} (${command('toggleSmartSnap').keyText})`, icon: lineIcons.magnet, active: snapEnabled };
  controls.push({ ...snap, bar: () => iconButton(snap, runner('toggleSmartSnap')), onMenuClick: runner('toggleSmartSnap') });
  const bg = { id: 'background', title: `Background (${background})`, icon: lineIcons.paintBucket };
  const openBgMenu = () => {
    setMoreOpen(false);
    setBgMenuOpen((open) => !open);
  };
  controls.push({
    ...bg,
    bar: () => iconButton(bg, openBgMenu, { style: { flexDirection: 'column', gap: 0, padding: '4px 0' }, children: <>{lineIcons.paintBucket}{bgIndicator}</> }),
    onMenuClick: openBgMenu,
  });
  for (const [id, icon] of [['undo', lineIcons.undo], ['redo', lineIcons.redo]] as const) {
    const c = { id, title: commandTitle(command(id)), icon, disabled: !commands.isEnabled(id) };
    controls.push({ ...c, bar: () => iconButton(c, runner(id)), onMenuClick: runner(id) });
  }
  const clear = { id: 'clear', title: commandTitle(command('clearCanvas')), icon: lineIcons.trash };
  controls.push({ ...clear, bar: () => iconButton(clear, runner('clearCanvas')), onMenuClick: runner('clearCanvas') });
  const themeC = { id: 'theme', title: `Switch to ${otherTheme} theme`, icon: theme === 'dark' ? lineIcons.sun : lineIcons.moon };
  controls.push({ ...themeC, bar: () => iconButton(themeC, props.onToggleTheme), onMenuClick: props.onToggleTheme });
  if (!isDesktop && props.onShare) {
    const share = { id: 'share', title: 'Copy share link · Shift+click = read-only', icon: lineIcons.share };
    const onShare = (e: MouseEvent) => props.onShare?.(e.shiftKey);
    controls.push({ ...share, bar: () => iconButton(share, onShare), onMenuClick: onShare });
  }
  if (!isDesktop) controls.push(linkControl('download', 'Download the desktop app', 'Download the app', outwardLinks.download, lineIcons.desktopApp));
  controls.push(linkControl('quarn2d', 'Open in Quarn 2D', 'Quarn 2D', outwardLinks.quarn2d, lineIcons.setSquare));
  const exportTitle = commandTitle(command('export'));
  controls.push({
    id: 'export',
    title: exportTitle,
    icon: lineIcons.export,
    bar: () => (
      <button className="btn btn-primary" data-control="export" data-fit="export" style={{ height: 30, flexShrink: 0, whiteSpace: 'nowrap' }} title={exportTitle} onClick={runner('export')}>
        {lineIcons.export} Export
      </button>
    ),
    onMenuClick: runner('export'),
  });

  const plan = useToolbarFit(refs, controls);
  const moved = new Set(overflowIds(controls.map((c) => c.id), plan));
  const menuHost = (id: string) => (moved.has(id) ? 'more' : id);

  const gridMenu = gridMenuOpen && (
    <>
      <MenuCatcher name="grid" onClose={() => setGridMenuOpen(false)} />
      <div className="fade-in" data-menu="grid-size" style={{ ...menuStyle, padding: 'var(--space-2)', minWidth: 110 }}>
        <div className="prop-label">Grid size</div>
        {gridSizeChoices.map((size) => (
          <button
            key={size}
            onClick={() => {
              props.onGridSize(size);
              setGridMenuOpen(false);
            }}
            style={{
              display: 'block',
              width: '100%',
              textAlign: 'left',
              padding: 'var(--space-2) var(--space-3)',
              borderRadius: 'var(--radius-sm)',
              fontSize: 'var(--text-sm)',
              fontFamily: 'var(--font-mono)',
              color: size === gridSize ? 'var(--accent)' : 'var(--text-secondary)',
              background: size === gridSize ? 'var(--accent-subtle)' : 'transparent',
            }}
          >
            {size} px
          </button>
        ))}
      </div>
    </>
  );

  const bgMenu = bgMenuOpen && (
    <>
      <MenuCatcher name="background" onClose={() => setBgMenuOpen(false)} />
      <div className="fade-in" data-menu="background" style={{ ...menuStyle, padding: 'var(--space-3)', width: 150 }}>
        <div className="prop-label">Background</div>
        {backgroundChoices.map((c) => (
          <BackgroundRow
            key={c.id}
            id={c.id}
            label={c.label}
            current={c.id === background}
            onPick={() => {
              props.onBackground(c.id);
              setBgMenuOpen(false);
            }}
          />
        ))}
      </div>
    </>
  );

  const menusAt = (host: string) => (
    <>
      {menuHost('grid') === host && gridMenu}
      {menuHost('background') === host && bgMenu}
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
      <div ref={leftRef} style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)', minWidth: 150, flexShrink: 0 }}>
        {props.onHome && (
          <button className="tool-btn" title="Home — all scenes" onClick={props.onHome}>
            {lineIcons.home}
          </button>
        )}
        <ToolbarLogo />
        <span style={{ fontSize: 'var(--text-md)', color: 'var(--text-secondary)', whiteSpace: 'nowrap' }}>Quarn Plotch</span>
      </div>

      <div style={{ flex: 1, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
        <div ref={toolsRef} style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-1)', flexShrink: 0 }}>
          {toolButtons.map((b, i) =>
            b === null ? (
              <div key={`sep${i}`} className="tool-sep" style={{ flexShrink: 0 }} />
            ) : (
              <button
                key={b.id}
                data-tool={b.id}
                className={b.id === tool ? 'tool-btn active' : 'tool-btn'}
                title={toolButtonTitle(b)}
                style={{ flexShrink: 0 }}
                onClick={runner(b.command)}
              >
                {lineIcons[b.icon]}
              </button>
            ),
          )}
        </div>
      </div>

      <div ref={rightRef} style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)', flexShrink: 0 }}>
        {inBar.map((c) => (
          <div key={c.id} style={{ position: 'relative', display: 'flex' }}>
            {c.bar(plan.compactLinks)}
            {menusAt(c.id)}
          </div>
        ))}
        {overflowed.length > 0 && (
          <div style={{ position: 'relative', display: 'flex' }}>
            {iconButton({ id: 'more', title: 'More', icon: lineIcons.dots, active: moreOpen }, () => {
              setGridMenuOpen(false);
              setBgMenuOpen(false);
              setMoreOpen((open) => !open);
            })}
            {moreOpen && (
              <>
                <MenuCatcher name="more" onClose={() => setMoreOpen(false)} />
                <div className="fade-in" role="menu" data-menu="more" style={{ ...menuStyle, padding: 'var(--space-2)', minWidth: 200 }}>
                  {overflowed.map((c) => (
                    <button
                      key={c.id}
                      role="menuitem"
                      className={c.active ? 'toolbar-menu-item active' : 'toolbar-menu-item'}
                      data-more-item={c.id}
                      title={c.title}
                      disabled={c.disabled}
                      onClick={(e) => {
                        setMoreOpen(false);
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
            {menusAt('more')}
          </div>
        )}
        {last.bar(false)}
      </div>
    </div>
  );
}
