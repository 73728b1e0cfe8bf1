import { useEffect, useRef } from 'react';

export interface SceneMenuProps {
  x: number;
  y: number;
  /** The first entry takes the focus (a menu opened from the keyboard). */
  focusFirst?: boolean;
  canDelete: boolean;
  onOpen: () => void;
  onRename: () => void;
  onDuplicate: () => void;
  onDelete: () => void;
}

// Keeps the menu's top-left corner at least this far from the right and bottom edges.
const edgeRoom = 180;

export function sceneMenuPosition(x: number, y: number, windowWidth: number, windowHeight: number) {
  return { left: Math.min(x, windowWidth - edgeRoom), top: Math.min(y, windowHeight - edgeRoom) };
}

/** The home screen's tile menu, at the right-click's window position. */
export function SceneMenu({ x, y, focusFirst, canDelete, onOpen, onRename, onDuplicate, onDelete }: SceneMenuProps) {
  const { left, top } = sceneMenuPosition(x, y, window.innerWidth, window.innerHeight);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (focusFirst) box.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, [focusFirst]);
  return (
    <div
      ref={box}
      className="scene-menu"
      role="menu"
      style={{ position: 'fixed', left, top, right: 'auto', zIndex: 110 }}
      onClick={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
      }}
    >
      <button type="button" role="menuitem" onClick={onOpen}>
        Open
      </button>
      <div className="scene-menu-sep" />
      <button type="button" role="menuitem" onClick={onRename}>
        Rename
      </button>
      <button type="button" role="menuitem" onClick={onDuplicate}>
        Duplicate
      </button>
      <div className="scene-menu-sep" />
      <button type="button" role="menuitem" className="scene-menu-danger" disabled={!canDelete} onClick={onDelete}>
        Delete
      </button>
    </div>
  );
}
