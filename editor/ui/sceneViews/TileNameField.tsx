import { useEffect, useRef } from 'react';

export interface TileNameFieldProps {
  name: string;
  onCommit: (text: string) => void;
  onCancel: () => void;
  className?: string;
}

/**
 * A rename field that ends exactly once: Enter, leaving it or its removal
 * commit the text; Escape cancels, and the departure that follows commits
 * nothing.
 */
export function TileNameField({ name, onCommit, onCancel, className = 'field' }: TileNameFieldProps) {
  const inputRef = useRef<HTMLInputElement>(null);
  const finished = useRef(false);
  const latest = useRef({ onCommit, onCancel });
  latest.current = { onCommit, onCancel };

  const commit = () => {
    if (finished.current) return;
    finished.current = true;
    latest.current.onCommit(inputRef.current?.value ?? name);
  };
  const cancel = () => {
    if (finished.current) return;
    finished.current = true;
    latest.current.onCancel();
  };

  useEffect(() => {
    const input = inputRef.current;
    input?.focus();
    // Removed while still open (its view closed around it): keep what was typed.
    return () => {
      if (!finished.current && input) {
        finished.current = true;
        latest.current.onCommit(input.value);
      }
    };
  }, []);

  return (
    <input
      ref={inputRef}
      className={className}
      type="text"
      defaultValue={name}
      aria-label="Scene name"
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.stopPropagation()}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          commit();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          cancel();
        }
      }}
    />
  );
}
