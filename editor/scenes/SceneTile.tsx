import { LogoMark } from './LogoMark';
import { TileNameField } from './TileNameField';
import { pngThumb } from './sceneThumb';
import type { SceneEntry } from './sceneViewTypes';
import { timeAgoOrDate } from './timeAgo';

export interface SceneTileProps {
  scene: SceneEntry;
  active: boolean;
  editing: boolean;
  onOpen: () => void;
  onMenu: (x: number, y: number) => void;
  onRenameStart: () => void;
  onRenameCommit: (text: string) => void;
  onRenameCancel: () => void;
  now?: number;
}

/** One scene on the home screen. A click opens it, except on its name, whose double-click renames. */
export function SceneTile(props: SceneTileProps) {
  const { scene, active, editing, now } = props;
  const thumb = pngThumb(scene.thumb);
  return (
    <div
      className={'scene-tile' + (active ? ' active' : '')}
      data-scene-id={scene.id}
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
      <div className="tile-open-hint">→ Open</div>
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
