import { Modal } from '../Modal';
import { DialogFooter } from './DialogFooter';

/** What the clear dialog needs of the engine. */
export interface ClearTarget {
  viewOnly: boolean;
  clearScene(): unknown;
}

export interface ClearDialogProps {
  engine: ClearTarget;
  onClose: () => void;
  showToast: (msg: string) => void;
}

/** "Clear canvas?": clearing is one edit that undo reverses. */
export function ClearDialog({ engine, onClose, showToast }: ClearDialogProps) {
  const clear = () => {
    if (engine.viewOnly) {
      onClose();
      return;
    }
    void engine.clearScene();
    onClose();
    showToast('Canvas cleared');
  };
  return (
    <Modal title="Clear canvas?" width={320} onClose={onClose}>
      <div style={{ fontSize: 'var(--text-sm)', color: 'var(--text-secondary)', lineHeight: 1.6 }}>
        This deletes <b style={{ color: 'var(--text-primary)' }}>everything</b> on the canvas. This can be undone
        with Ctrl+Z.
      </div>
      <DialogFooter onCancel={onClose} onConfirm={clear} confirmLabel="Clear everything" danger marginTop="var(--space-5)" />
    </Modal>
  );
}
