import { LogoMark } from './LogoMark';
import { TileNameField } from './TileNameField';
import { pngThumb } from '../../scenes/sceneThumb';
import type { SceneEntry } from './sceneViewTypes';
import { timeAgoOrDate } from '../../scenes/timeAgo';

export interface SceneTileProps {
  scene: SceneEntry;
  /** Its place in the whole list (from 0) and the list's length, told to screen readers. */
  index: number;
  count: number;
  /** The tile the Tab key stops at. */
  tabStop: boolean;
  onFocus: () => void;
  active: boolean;
  editing: boolean;
  onOpen: () => void;
  onMenu: (x: number, y: number) => void;
  onRenameStart: () => void;
  onRenameCommit: (text: string) => void;
  onRenameCancel: () => void;
  now?: number;
}

/**
 * One scene on the home screen. A click opens it, except on its name, whose double-click renames;
 * focused, Enter opens it and the menu key (or Shift+F10) opens its menu.
 */
export function SceneTile(props: SceneTileProps) {
  const { scene, active, editing, now } = props;
  const thumb = pngThumb(scene.thumb);
  return (
    <div
      className={'scene-tile' + (active ? ' active' : '')}
      data-scene-id={scene.id}
      data-tile-index={props.index}
      role="option"
      aria-selected={props.tabStop}
      aria-posinset={props.index + 1}
      aria-setsize={props.count}
      tabIndex={props.tabStop ? 0 : -1}
      onFocus={(e) => {
        if (e.target === e.currentTarget) props.onFocus();
      }}
      onClick={(e) => {
        e.stopPropagation();
        if (!editing) props.onOpen();
      }}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
        props.onMenu(e.clientX, e.clientY);
      }}
    >
      <div className="scene-tile-thumb">
        {thumb ? (
          <img src={thumb} alt="" style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
        ) : (
          <LogoMark size={36} opacity={0.2} />
        )}
      </div>
      <div className="tile-open-hint" aria-hidden="true">
        → Open
      </div>
      <div className="scene-tile-meta">
        {editing ? (
          <TileNameField name={scene.name} onCommit={props.onRenameCommit} onCancel={props.onRenameCancel} />
        ) : (
          <div
            className="scene-tile-name"
            title={scene.name}
            // The name is the rename handle: its clicks must not open the scene.
            onClick={(e) => e.stopPropagation()}
            onDoubleClick={(e) => {
              e.stopPropagation();
              props.onRenameStart();
            }}
          >
            {scene.name}
          </div>
        )}
        <div className="scene-tile-time">
          {active && (
            <>
              <span className="scene-tile-active-dot" />
              {'Active · '}
            </>
          )}
          {timeAgoOrDate(scene.modified, now)}
        </div>
      </div>
    </div>
  );
}
