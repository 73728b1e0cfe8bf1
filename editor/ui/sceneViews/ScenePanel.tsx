import { memo, useEffect, useRef, useState, type PointerEvent } from 'react';
import { lineIcons } from '../icons';
import { TileNameField } from './TileNameField';
import { pngThumb } from '../../scenes/sceneThumb';
import { steadyOrder } from '../../scenes/steadyOrder';
import type { SceneEntry } from './sceneViewTypes';
import { timeAgo } from '../../scenes/timeAgo';
import { useTileWindow } from './useTileWindow';
import { nameEnds } from '../../scenes/nameEnds';

export interface ScenePanelProps<S extends SceneEntry = SceneEntry> {
  open: boolean;
  scenes: S[];
  activeId: string;
  onToggle: () => void;
  onSwitch: (id: string) => void;
  onNew: () => void;
  onDuplicate: (id: string) => void;
  onRename: (id: string, text: string) => void;
  onDelete: (scene: S) => void;
  now?: number;
}

/** A name cut in its middle when the line is short: the head takes the ellipsis, the end stays. */
function SceneName({ name }: { name: string }) {
  const { head, tail } = nameEnds(name);
  return (
    <>
      <span className="scene-name-head">{head}</span>
      {tail && <span className="scene-name-tail">{tail}</span>}
    </>
  );
}

/** How soon a second tap follows the first in a double tap. */
const DOUBLE_TAP_MS = 500;

/** The collapsible column of scenes at the left edge of the canvas. */
function ScenePanelView<S extends SceneEntry>(props: ScenePanelProps<S>) {
  const { open, activeId, now } = props;
  const [menuId, setMenuId] = useState<string | null>(null);
  const [renamingId, setRenamingId] = useState<string | null>(null);
  // While the pointer is over the panel the rows keep their places: the first click of a
  // double-click switches scenes, and the save that makes would otherwise re-sort the rows
  // under the pointer before the second click. A rename in progress holds them too: moving
  // its row would take the focus from the name field and end the rename half typed.
  const [hovered, setHovered] = useState(false);
  const [heldOrder, setHeldOrder] = useState<string[] | null>(null);
  const holding = open && (hovered || renamingId !== null);
  const scenes = heldOrder ? steadyOrder(props.scenes, heldOrder) : props.scenes;
  // A finger is over the panel only while it touches it. Once it lifts, the rows wait a moment for
  // a second tap; the lift itself ends the touch (the leave may never come when the tapped name
  // gives way to the rename field).
  const release = useRef<number | undefined>(undefined);
  const hold = () => {
    window.clearTimeout(release.current);
    setHovered(true);
    setHeldOrder((cur) => cur ?? scenes.map((s) => s.id));
  };
  const releaseSoon = () => {
    window.clearTimeout(release.current);
    release.current = window.setTimeout(() => setHovered(false), DOUBLE_TAP_MS);
  };
  const leave = (e: PointerEvent) => {
    if (e.pointerType === 'touch') return releaseSoon();
    window.clearTimeout(release.current);
    setHovered(false);
  };
  const lift = (e: PointerEvent) => {
    if (e.pointerType === 'touch') releaseSoon();
  };
  useEffect(() => () => window.clearTimeout(release.current), []);
  // Only the rows in view and a few around them are built; the list keeps its full height.
  const list = useRef<HTMLDivElement>(null);
  const rows = useRef<HTMLDivElement>(null);
  const { win } = useTileWindow(open ? scenes.length : 0, list, rows);
  useEffect(() => {
    if (!open) setHovered(false);
    if (!holding) setHeldOrder(null);
  }, [open, holding]);
  // Two taps on one name rename it as a double-click does, whether or not the browser makes a double-click of them.
  const lastTap = useRef<{ id: string; at: number } | null>(null);
  const tapName = (e: PointerEvent, id: string) => {
    if (e.pointerType !== 'touch') return;
    const prev = lastTap.current;
    if (prev && prev.id === id && e.timeStamp - prev.at < DOUBLE_TAP_MS) {
      lastTap.current = null;
      setRenamingId(id);
    } else lastTap.current = { id, at: e.timeStamp };
  };

  if (!open) {
    return (
      <button
        type="button"
        className="tool-btn scene-toggle"
        title="Scenes"
        style={{ position: 'absolute', top: 'calc(var(--toolbar-h) + 8px)', left: 8, zIndex: 40 }}
        onClick={props.onToggle}
      >
        {lineIcons.scenes}
      </button>
    );
  }

  const endRename = (id: string) => setRenamingId((cur) => (cur === id ? null : cur));

  return (
    <div className="scene-panel" onPointerEnter={hold} onPointerDownCapture={hold} onPointerLeave={leave} onPointerUpCapture={lift} onPointerCancelCapture={lift}>
      <div className="scene-panel-head">
        <button type="button" className="tool-btn" title="Collapse" style={{ width: 26, height: 26 }} onClick={props.onToggle}>
          {lineIcons.scenes}
        </button>
        <span style={{ flex: 1, fontWeight: 600, fontSize: 'var(--text-sm)' }}>Scenes</span>
        <button type="button" className="tool-btn" title="New scene" style={{ width: 26, height: 26 }} onClick={props.onNew}>
          {lineIcons.plus}
        </button>
      </div>
      {menuId !== null && (
        <div
          className="scene-menu-catcher"
          style={{ position: 'fixed', inset: 0, zIndex: 50 }}
          onClick={(e) => {
            e.stopPropagation();
            setMenuId(null);
          }}
        />
      )}
      <div className="scene-list" ref={list}>
        <div className="scene-list-rows" ref={rows} style={{ paddingTop: win.padTop, paddingBottom: win.padBottom }}>
          {scenes.slice(win.first, win.end).map((scene) => {
            const thumb = pngThumb(scene.thumb);
            const renaming = renamingId === scene.id;
            return (
              <div
                key={scene.id}
                className={'scene-row' + (scene.id === activeId ? ' active' : '')}
                data-scene-id={scene.id}
                onClick={() => props.onSwitch(scene.id)}
              >
                <div className="scene-thumb">
                  {thumb ? (
                    <img src={thumb} alt="" style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
                  ) : (
                    <div className="scene-thumb-empty" />
                  )}
                </div>
                <div style={{ flex: 1, minWidth: 0 }}>
                  {renaming ? (
                    <TileNameField
                      className="field scene-name-edit"
                      name={scene.name}
                      onCommit={(text) => {
                        endRename(scene.id);
                        props.onRename(scene.id, text);
                      }}
                      onCancel={() => endRename(scene.id)}
                    />
                  ) : (
                    <div
                      className="scene-name"
                      title={scene.name}
                      onPointerUp={(e) => tapName(e, scene.id)}
                      onDoubleClick={(e) => {
                        e.stopPropagation();
                        setRenamingId(scene.id);
                      }}
                    >
                      <SceneName name={scene.name} />
                    </div>
                  )}
                  <div className="scene-time">{timeAgo(scene.modified, now)}</div>
                </div>
                <button
                  type="button"
                  className="tool-btn scene-menu-btn"
                  title="More"
                  style={{ width: 22, height: 22 }}
                  onClick={(e) => {
                    e.stopPropagation();
                    setMenuId((cur) => (cur === scene.id ? null : scene.id));
                  }}
                >
                  {lineIcons.dots}
                </button>
                {menuId === scene.id && (
                  <div className="scene-menu" role="menu" onClick={(e) => e.stopPropagation()}>
                    <button
                      type="button"
                      role="menuitem"
                      onClick={() => {
                        setMenuId(null);
                        setRenamingId(scene.id);
                      }}
                    >
                      Rename
                    </button>
                    <button
                      type="button"
                      role="menuitem"
                      onClick={() => {
                        setMenuId(null);
                        props.onDuplicate(scene.id);
                      }}
                    >
                      Duplicate
                    </button>
                    <button
                      type="button"
                      role="menuitem"
                      className="scene-menu-danger"
                      disabled={scenes.length <= 1}
                      onClick={() => {
                        setMenuId(null);
                        props.onDelete(scene);
                      }}
                    >
                      Delete
                    </button>
                  </div>
                )}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}

/** Renders again only when its inputs change, never for the editor's other state. */
export const ScenePanel = memo(ScenePanelView) as typeof ScenePanelView;
