import { Modal } from '../Modal';
import { DialogFooter } from './DialogFooter';

export interface DeleteSceneDialogProps {
  scene: { id: string; name: string };
  /** Dismissed: the close button, the backdrop, Escape or "Cancel". */
  onCancel: () => void;
  /** "Delete scene": the caller clears its candidate, then deletes the scene. */
  onConfirm: (id: string) => void;
}

/** "Delete scene?": the guard before every scene delete. */
export function DeleteSceneDialog({ scene, onCancel, onConfirm }: DeleteSceneDialogProps) {
  return (
    <Modal title="Delete scene?" width={340} onClose={onCancel}>
      <div style={{ fontSize: 'var(--text-sm)', color: 'var(--text-secondary)', lineHeight: 1.6 }}>
        Delete <b style={{ color: 'var(--text-primary)' }}>{scene.name}</b>? This cannot be undone.
      </div>
      <DialogFooter onCancel={onCancel} onConfirm={() => onConfirm(scene.id)} confirmLabel="Delete scene" danger marginTop="var(--space-5)" />
    </Modal>
  );
}
