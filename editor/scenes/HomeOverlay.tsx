import { useEffect, useRef, useState } from 'react';
import { lineIcons } from '../ui/icons';
import { isModalOpen } from '../ui/Modal';
import { LogoMark } from './LogoMark';
import { SceneMenu } from './SceneMenu';
import { SceneTile } from './SceneTile';
import type { SceneEntry } from './sceneViewTypes';

export interface HomeOverlayProps<S extends SceneEntry = SceneEntry> {
  scenes: S[];
  activeId: string;
  canClose: boolean;
  onOpen: (id: string) => void;
  onNew: () => void;
  onDuplicate: (id: string) => void;
  onRename: (id: string, text: string) => void;
  onDelete: (scene: S) => void;
  onImport: () => void;
  onClose: () => void;
}

interface TileMenu {
  id: string;
  x: number;
  y: number;
}

export function HomeEmpty({ onNew }: { onNew: () => void }) {
  return (
    <div className="home-empty">
      <LogoMark size={48} opacity={0.9} />
      <div className="home-empty-title">Start plotching</div>
      <button
        type="button"
        className="btn btn-primary"
        style={{ height: 40, padding: '0 24px', fontSize: 'var(--text-md)' }}
        onClick={onNew}
      >
        {lineIcons.plus} New Scene
      </button>
      <div className="home-empty-sub">No scenes yet — create one to get started.</div>
    </div>
  );
}

/** The full-window list of every scene, shown at a first start and from the toolbar's home button. */
export function HomeOverlay<S extends SceneEntry>(props: HomeOverlayProps<S>) {
  const { scenes, activeId, canClose } = props;
  const [menu, setMenu] = useState<TileMenu | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  // The tile whose rename may still commit; cleared the moment the rename ends,
  // so a field that loses focus or leaves the page afterwards changes nothing.
  const renameOpen = useRef<string | null>(null);

  const startRename = (id: string) => {
    renameOpen.current = id;
    setRenaming(id);
  };
  const endRename = () => {
    renameOpen.current = null;
    setRenaming(null);
  };
  const commitRename = (id: string, text: string) => {
    if (renameOpen.current !== id) return;
    endRename();
    props.onRename(id, text);
  };

  const state = useRef({ menu, renaming, canClose, onClose: props.onClose });
  state.current = { menu, renaming, canClose, onClose: props.onClose };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // A dialog over the home screen takes its own Escape.
      if (e.key !== 'Escape' || isModalOpen()) return;
      const s = state.current;
      if (s.menu) setMenu(null);
      else if (s.renaming !== null) endRename();
      else if (s.canClose) s.onClose();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  const menuScene = menu ? scenes.find((s) => s.id === menu.id) : undefined;
  const closeMenuThen = (action: () => void) => () => {
    setMenu(null);
    action();
  };

  return (
    <div className="home-overlay" onClick={() => setMenu(null)}>
      <div className="home-content">
        <div className="home-header">
          <LogoMark />
          <span className="home-appname">Quarn Plotch</span>
          {canClose && (
            <button
              type="button"
              className="btn"
              style={{ height: 30, marginLeft: 'auto' }}
              title="Back to canvas (Esc)"
              onClick={props.onClose}
            >
              ← Back to canvas
            </button>
          )}
        </div>
        {scenes.length === 0 ? (
          <HomeEmpty onNew={props.onNew} />
        ) : (
          <>
            <div className="home-section-row">
              <span className="home-section-label">Your Scenes</span>
              <button type="button" className="btn btn-primary" style={{ height: 30 }} onClick={props.onNew}>
                {lineIcons.plus} New Scene
              </button>
            </div>
            <div className="home-scene-grid">
              {scenes.map((scene) => (
                <SceneTile
                  key={scene.id}
                  scene={scene}
                  active={scene.id === activeId}
                  editing={scene.id === renaming}
                  onOpen={() => props.onOpen(scene.id)}
                  onMenu={(x, y) => setMenu({ id: scene.id, x, y })}
                  onRenameStart={() => startRename(scene.id)}
                  onRenameCommit={(text) => commitRename(scene.id, text)}
                  onRenameCancel={() => {
                    if (renameOpen.current === scene.id) endRename();
                  }}
                />
              ))}
            </div>
          </>
        )}
        <div className="home-footer">
          <button type="button" className="btn" style={{ height: 30 }} onClick={props.onImport}>
            {lineIcons.import} Import .quarnplotch file
          </button>
        </div>
      </div>
      {menu && menuScene && (
        <SceneMenu
          x={menu.x}
          y={menu.y}
          canDelete={scenes.length > 1 && menuScene.id !== activeId}
          onOpen={closeMenuThen(() => props.onOpen(menuScene.id))}
          onRename={closeMenuThen(() => startRename(menuScene.id))}
          onDuplicate={closeMenuThen(() => props.onDuplicate(menuScene.id))}
          onDelete={closeMenuThen(() => props.onDelete(menuScene))}
        />
      )}
    </div>
  );
}
