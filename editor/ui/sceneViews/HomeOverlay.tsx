import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { lineIcons } from '../icons';
import { isModalOpen } from '../Modal';
import { LogoMark } from './LogoMark';
import { SceneMenu } from './SceneMenu';
import { SceneTile } from './SceneTile';
import type { SceneEntry } from './sceneViewTypes';
import { rowsInView, scrollToShow } from './tileWindow';
import { useTileWindow } from './useTileWindow';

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
  /** Opened from the keyboard: its first entry takes the focus, and the tile gets it back. */
  fromKeys?: boolean;
}

/** The tile a key moves the focus to from tile `at` of `count`, `columns` a row; null for other keys. */
function tileAfterKey(key: string, at: number, count: number, columns: number, pageRows: number): number | null {
  const to = (i: number) => Math.min(count - 1, Math.max(0, i));
  switch (key) {
    case 'ArrowRight': return to(at + 1);
    case 'ArrowLeft': return to(at - 1);
    case 'ArrowDown': return to(at + columns);
    case 'ArrowUp': return to(at - columns);
    case 'PageDown': return to(at + columns * pageRows);
    case 'PageUp': return to(at - columns * pageRows);
    case 'Home': return 0;
    case 'End': return count - 1;
    default: return null;
  }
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
  // Only the tiles in view and a few rows around them are built; the list keeps its full height.
  const scroller = useRef<HTMLDivElement>(null);
  const grid = useRef<HTMLDivElement>(null);
  const { win, measures, update } = useTileWindow(scenes.length, scroller, grid);
  // The tiles are one stop of the Tab key, the last one focused (at first the active scene's);
  // arrow keys move between them.
  const [currentId, setCurrentId] = useState<string | null>(activeId);
  const focusWanted = useRef<string | null>(null);
  const focusTile = (id: string) => {
    focusWanted.current = id;
    setCurrentId(id);
  };
  const currentAt = currentId === null ? -1 : scenes.findIndex((sc) => sc.id === currentId);
  // A tile scrolled far from the view is not built: the Tab key then stops at the first tile in view.
  const tabStop = currentAt >= win.first && currentAt < win.end ? currentAt : win.firstInView;

  const startRename = (id: string) => {
    renameOpen.current = id;
    setRenaming(id);
  };
  const endRename = () => {
    // A field that took the focus gives it back to its tile.
    if (renameOpen.current !== null && grid.current?.contains(document.activeElement)) focusTile(renameOpen.current);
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
    const onKey = (e: globalThis.KeyboardEvent) => {
      // A dialog over the home screen takes its own Escape.
      if (e.key !== 'Escape' || isModalOpen()) return;
      const s = state.current;
      if (s.menu) closeMenu(s.menu);
      else if (s.renaming !== null) endRename();
      else if (s.canClose) s.onClose();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  // The home screen covers everything: the keyboard starts on its tiles, not on what lies beneath.
  useEffect(() => {
    const stop = grid.current?.querySelector<HTMLElement>('[tabindex="0"]');
    if (stop && !scroller.current?.contains(document.activeElement)) stop.focus({ preventScroll: true });
  }, []);

  // The wanted tile is built by now (it was scrolled into view before): it takes the focus.
  useLayoutEffect(() => {
    const id = focusWanted.current;
    if (id === null) return;
    const el = grid.current?.querySelector<HTMLElement>(`[data-scene-id="${CSS.escape(id)}"]`);
    if (!el) return;
    focusWanted.current = null;
    el.focus({ preventScroll: true });
  });

  const closeMenu = (m: TileMenu) => {
    setMenu(null);
    if (m.fromKeys) focusTile(m.id);
  };

  const onGridKey = (e: KeyboardEvent<HTMLDivElement>) => {
    // Keys typed into a rename field are the field's.
    if (e.target instanceof HTMLInputElement) return;
    const at = Number((e.target as HTMLElement).closest<HTMLElement>('[data-tile-index]')?.dataset.tileIndex);
    if (!Number.isInteger(at) || !scenes[at]) return;
    const scene = scenes[at];
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      if (scene.id !== renaming) props.onOpen(scene.id);
      return;
    }
    if (e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) {
      e.preventDefault();
      const r = (e.target as HTMLElement).getBoundingClientRect();
      setMenu({ id: scene.id, x: r.left + 8, y: r.bottom - 8, fromKeys: true });
      return;
    }
    const m = measures.current;
    const to = m && tileAfterKey(e.key, at, scenes.length, m.columns, rowsInView(m));
    if (to === null || !m) return;
    e.preventDefault();
    const by = scrollToShow(to, m);
    if (by && scroller.current) {
      scroller.current.scrollTop += by;
      update();
    }
    focusTile(scenes[to].id);
  };

  const menuScene = menu ? scenes.find((s) => s.id === menu.id) : undefined;
  const closeMenuThen = (action: () => void) => () => {
    if (menu) closeMenu(menu);
    action();
  };

  return (
    <div className="home-overlay" ref={scroller} onClick={() => setMenu(null)}>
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
            <div
              className="home-scene-grid"
              ref={grid}
              role="listbox"
              aria-label="Your Scenes"
              style={{ paddingTop: win.padTop, paddingBottom: win.padBottom }}
              onKeyDown={onGridKey}
            >
              {scenes.slice(win.first, win.end).map((scene, k) => (
                <SceneTile
                  key={scene.id}
                  scene={scene}
                  index={win.first + k}
                  count={scenes.length}
                  tabStop={win.first + k === tabStop}
                  onFocus={() => setCurrentId(scene.id)}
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
          focusFirst={menu.fromKeys}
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
