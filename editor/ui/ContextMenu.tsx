import { useRef } from 'react';
import type { FabricObject } from 'fabric';
import { contextMenuCommands, type CommandRunner } from './commands';
import { Modal } from './Modal';
import { ScaleDialog } from './dialogs/ScaleDialog';
import { useEscapeCloses } from './useEscapeCloses';

export interface CanvasMenuState {
  x: number;
  y: number;
  el: FabricObject;
}

/** What the scale commands need of the engine. */
export interface ScaleEngine {
  setScaleFromElement(element: FabricObject, realWidth: number, realHeight: number): void;
  clearScale(): void;
}

export interface ContextMenuProps {
  menu: CanvasMenuState;
  /** The command table; the menu's items run on the element right-clicked. */
  commands: CommandRunner;
  onClose: () => void;
}

export function contextMenuPosition(x: number, y: number, windowWidth: number, windowHeight: number) {
  return { left: Math.min(x, windowWidth - 220), top: Math.min(y, windowHeight - 100) };
}

const itemStyle = {
  width: '100%',
  justifyContent: 'flex-start',
  border: 'none',
  background: 'transparent',
} as const;

/** The canvas's right-click menu: set or clear the scale reference. Escape closes it. */
export function ContextMenu({ menu, commands, onClose }: ContextMenuProps) {
  const { left, top } = contextMenuPosition(menu.x, menu.y, window.innerWidth, window.innerHeight);
  // The right press that opened the menu still sends its own context-menu
  // event, which lands on the catcher; only a later one may close the menu.
  const pressedSinceOpen = useRef(false);
  useEscapeCloses(true, onClose);
  return (
    <>
      <div
        className="context-menu-catcher"
        style={{ position: 'fixed', inset: 0, zIndex: 998 }}
        onMouseDown={(e) => {
          pressedSinceOpen.current = true;
          e.stopPropagation();
          onClose();
        }}
        onContextMenu={(e) => {
          e.preventDefault();
          if (pressedSinceOpen.current || e.button !== 2) onClose();
        }}
      />
      <div
        className="context-menu fade-in"
        role="menu"
        style={{
          position: 'fixed',
          left,
          top,
          zIndex: 999,
          minWidth: 200,
          background: 'var(--bg-elevated)',
          border: '1px solid var(--border)',
          borderRadius: 8,
          boxShadow: '0 6px 24px #00000070',
          padding: 'var(--space-2)',
          fontSize: 'var(--text-sm)',
        }}
        onContextMenu={(e) => e.preventDefault()}
      >
        {contextMenuCommands.map((c) => {
          const enabled = commands.isEnabled(c.id);
          return (
            <button
              key={c.id}
              type="button"
              role="menuitem"
              className="btn"
              disabled={!enabled}
              style={itemStyle}
              onClick={() => {
                onClose();
                commands.run(c.id, menu.el);
              }}
            >
              {c.label}
            </button>
          );
        })}
      </div>
    </>
  );
}

export interface ScaleReferenceDialogProps {
  engine: ScaleEngine;
  target: FabricObject;
  onClose: () => void;
  showToast: (msg: string) => void;
}

/** "Set as Scale Reference": the real size of the target element. */
export function ScaleReferenceDialog({ engine, target, onClose, showToast }: ScaleReferenceDialogProps) {
  return (
    <Modal title="Set as Scale Reference" width={300} onClose={onClose}>
      <ScaleDialog
        onCancel={onClose}
        onConfirm={(w, h) => {
          engine.setScaleFromElement(target, w, h);
          onClose();
          showToast('~ Scale set');
        }}
      />
    </Modal>
  );
}
