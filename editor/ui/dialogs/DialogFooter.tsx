import type { ReactNode } from 'react';

const buttonStyle = { flex: 1, height: 30, justifyContent: 'center' } as const;

export interface DialogFooterProps {
  onCancel: () => void;
  onConfirm: () => void;
  /** The confirming button's label. */
  confirmLabel: ReactNode;
  /** A confirm that destroys something shows in red. */
  danger?: boolean;
  disabled?: boolean;
  /** Space above the row, for dialogs whose body sets none. */
  marginTop?: string;
}

/** "Cancel" and the confirming button side by side, the foot of every small dialog. */
export function DialogFooter({ onCancel, onConfirm, confirmLabel, danger, disabled, marginTop }: DialogFooterProps) {
  return (
    <div style={{ display: 'flex', gap: 'var(--space-3)', ...(marginTop ? { marginTop } : {}) }}>
      <button type="button" className="btn" style={buttonStyle} onClick={onCancel}>
        Cancel
      </button>
      <button
        type="button"
        className="btn btn-primary"
        style={danger ? { ...buttonStyle, background: 'var(--c-red, #d9434e)' } : buttonStyle}
        disabled={disabled}
        onClick={onConfirm}
      >
        {confirmLabel}
      </button>
    </div>
  );
}
