import { Modal } from '../Modal';

export interface DeleteSceneDialogProps {
  scene: { id: string; name: string };
  /** Dismissed: the close button, the backdrop, Escape or "Cancel". */
  onCancel: () => void;
  /** "Delete scene": the caller clears its candidate, then deletes the scene. */
  onConfirm: (id: string) => void;
}

const buttonStyle = { flex: 1, height: 30, justifyContent: 'center' } as const;

/** "Delete scene?": the guard before every scene delete. */
export function DeleteSceneDialog({ scene, onCancel, onConfirm }: DeleteSceneDialogProps) {
  return (
    <Modal title="Delete scene?" width={340} onClose={onCancel}>
      <div style={{ fontSize: 'var(--text-sm)', color: 'var(--text-secondary)', lineHeight: 1.6 }}>
        Delete <b style={{ color: 'var(--text-primary)' }}>{scene.name}</b>? This cannot be undone.
      </div>
      <div style={{ display: 'flex', gap: 'var(--space-3)', marginTop: 'var(--space-5)' }}>
        <button type="button" className="btn" style={buttonStyle} onClick={onCancel}>
          Cancel
        </button>
        <button
          type="button"
          className="btn btn-primary"
          style={{ ...buttonStyle, background: 'var(--c-red, #d9434e)' }}
          onClick={() => onConfirm(scene.id)}
        >
          Delete scene
        </button>
      </div>
    </Modal>
  );
}
