// The controls of the toolbar's right-hand group, in order: view, edit, theme, share, links, export.
import type { CSSProperties, MouseEvent, ReactNode } from 'react';
import { backgroundColors, lightBackgrounds } from '../../engine/core/tables';
import type { BackgroundKey, GridMode } from '../../engine/core/types';
import { command, commandTitle, type CommandRunner } from '../commands';
import { lineIcons } from '../icons';
import { openOutward, outwardLinks } from '../links';
import type { RightControl } from './useToolbarFit';

const linkButtonStyle: CSSProperties = { height: 30, padding: '0 10px', whiteSpace: 'nowrap', flexShrink: 0 };

const gridIcon = (mode: GridMode) => (mode === 'off' ? lineIcons.gridOff : mode === 'dot' ? lineIcons.gridDot : lineIcons.gridLine);

interface IconControl { id: string; title: string; icon: ReactNode; disabled?: boolean; active?: boolean; }

/** A square icon button of the bar; `data-fit` lets the fit measure it. */
export function iconButton(
  c: IconControl,
  onClick: (e: MouseEvent) => void,
  extra: { onContextMenu?(e: MouseEvent): void; style?: CSSProperties; children?: ReactNode } = {},
) {
  return (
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
}

/** A link out of the program: its text in the bar, or its bare icon when room is short. */
function linkControl(id: string, title: string, text: string, url: string, icon: ReactNode): RightControl {
  return {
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
  };
}

export interface RightControlsInput {
  commands: CommandRunner;
  gridMode: GridMode;
  background: BackgroundKey;
  snapEnabled: boolean;
  theme: 'dark' | 'light';
  isDesktop: boolean;
  onToggleTheme(): void;
  onShare?(readOnly: boolean): void;
  onGridContextMenu(e: MouseEvent): void;
  openBackgroundMenu(): void;
}

export function rightControls(p: RightControlsInput): RightControl[] {
  const { commands, gridMode, background, snapEnabled, theme, isDesktop, onGridContextMenu } = p;
  const runner = (id: string) => () => {
    commands.run(id);
  };
  const otherTheme = theme === 'dark' ? 'light' : 'dark';
  const bgIndicator = (
    <span
      className="color-swatch-indicator"
      style={{ background: backgroundColors[background], border: lightBackgrounds.includes(background) ? 'none' : '1px solid rgba(255,255,255,0.18)' }}
    />
  );

  const controls: RightControl[] = [];
  const grid = { id: 'grid', title: `Grid: ${gridMode} (${command('cycleGrid').keyText}) — right-click for size`, icon: gridIcon(gridMode) };
  controls.push({ ...grid, bar: () => iconButton(grid, runner('cycleGrid'), { onContextMenu: onGridContextMenu }), onMenuClick: runner('cycleGrid'), onMenuContextMenu: onGridContextMenu });
  const snap = { id: 'snap', title: `Smart snap: ${snapEnabled ? 'on' : 'off'} (${command('toggleSmartSnap').keyText})`, icon: lineIcons.magnet, active: snapEnabled };
  controls.push({ ...snap, bar: () => iconButton(snap, runner('toggleSmartSnap')), onMenuClick: runner('toggleSmartSnap') });
  const bg = { id: 'background', title: `Background (${background})`, icon: lineIcons.paintBucket };
  controls.push({
    ...bg,
    bar: () => iconButton(bg, p.openBackgroundMenu, { style: { flexDirection: 'column', gap: 0, padding: '4px 0' }, children: <>{lineIcons.paintBucket}{bgIndicator}</> }),
    onMenuClick: p.openBackgroundMenu,
  });
  for (const [id, icon] of [['undo', lineIcons.undo], ['redo', lineIcons.redo]] as const) {
    const c = { id, title: commandTitle(command(id)), icon, disabled: !commands.isEnabled(id) };
    controls.push({ ...c, bar: () => iconButton(c, runner(id)), onMenuClick: runner(id) });
  }
  const clear = { id: 'clear', title: commandTitle(command('clearCanvas')), icon: lineIcons.trash };
  controls.push({ ...clear, bar: () => iconButton(clear, runner('clearCanvas')), onMenuClick: runner('clearCanvas') });
  const themeC = { id: 'theme', title: `Switch to ${otherTheme} theme`, icon: theme === 'dark' ? lineIcons.sun : lineIcons.moon };
  controls.push({ ...themeC, bar: () => iconButton(themeC, p.onToggleTheme), onMenuClick: p.onToggleTheme });
  if (!isDesktop && p.onShare) {
    const share = { id: 'share', title: 'Copy share link · Shift+click = read-only', icon: lineIcons.share };
    const onShare = (e: MouseEvent) => p.onShare?.(e.shiftKey);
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
  return controls;
}
