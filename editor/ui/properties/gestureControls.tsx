import { useEffect, useRef, type CSSProperties } from 'react';

/** What a control needs to show a change live and record it once. */
export interface GestureEngine {
  previewChange(apply: () => void): void;
  commit(): void;
}

/**
 * A gesture's changes go to the canvas at once but into the undo history only when it
 * ends; a gesture cut short by the control leaving the page still ends, with what it showed.
 */
function useGesture(engine: GestureEngine) {
  const pending = useRef(false);
  const latest = useRef(engine);
  useEffect(() => {
    latest.current = engine;
  });
  const finish = useRef(() => {
    if (!pending.current) return;
    pending.current = false;
    latest.current.commit();
  }).current;
  useEffect(() => finish, [finish]);
  const preview = (apply: () => void) => {
    pending.current = true;
    engine.previewChange(apply);
  };
  return { preview, finish };
}

export interface GestureSliderProps {
  engine: GestureEngine;
  label: string;
  min: number;
  max: number;
  value: number;
  onValue: (value: number) => void;
  className?: string;
  style?: CSSProperties;
}

/** A range slider whose drag (or key press) is shown live and recorded as one step when it ends. */
export function GestureSlider({ engine, label, min, max, value, onValue, className, style }: GestureSliderProps) {
  const { preview, finish } = useGesture(engine);
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    // The browser's own "change" marks the end: the pointer's release, or one key step.
    const el = ref.current;
    el?.addEventListener('change', finish);
    return () => el?.removeEventListener('change', finish);
  }, [finish]);
  return (
    <input
      ref={ref}
      type="range"
      min={min}
      max={max}
      aria-label={label}
      className={className}
      style={style}
      value={value}
      onChange={(e) => {
        const n = Number(e.target.value);
        preview(() => onValue(n));
      }}
      onBlur={finish}
    />
  );
}

export interface GestureFieldProps {
  engine: GestureEngine;
  label: string;
  value: string;
  onText: (text: string) => void;
  className?: string;
  style?: CSSProperties;
}

/** A text field whose typing is shown live and recorded as one step on Enter or on leaving it. */
export function GestureField({ engine, label, value, onText, className, style }: GestureFieldProps) {
  const { preview, finish } = useGesture(engine);
  return (
    <input
      className={className}
      aria-label={label}
      style={style}
      value={value}
      onChange={(e) => {
        const text = e.target.value;
        preview(() => onText(text));
      }}
      onKeyDown={(e) => {
        // A shortcut pressed here (Ctrl+Z above all) acts on the typed value as one step.
        if (e.key === 'Enter' || e.ctrlKey || e.metaKey) finish();
      }}
      onBlur={finish}
    />
  );
}
