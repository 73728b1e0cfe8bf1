import { useState } from 'react';
import type { FabricObject } from 'fabric';
import type { CropInsets, FlipDirection, ImageSize } from '../../engine/core/types';
import { lineIcons } from '../icons';
import { GestureSlider, type GestureEngine } from './gestureControls';
import { imageSizeValue } from './styleValues';

/** What the picture rows need of the engine. */
export interface ImageEngine extends GestureEngine {
  imageDisplaySize(): ImageSize | null;
  setImageSize(w?: number, h?: number): void;
  cropImage(insets: CropInsets): void;
  flipSelection(direction: FlipDirection): void;
  getSelection(): FabricObject[];
}

export const cropEdges = ['top', 'right', 'bottom', 'left'] as const;
const noCrop: CropInsets = { top: 0, right: 0, bottom: 0, left: 0 };

const labelStyle = { display: 'block' } as const;
const edgeLabelStyle = {
  width: 48,
  fontSize: 'var(--text-xs)',
  color: 'var(--text-tertiary)',
  textTransform: 'capitalize',
} as const;

/** Picture rows of the properties panel: displayed size with an aspect lock, mirroring and edge crops. */
export function ImagePanel({ engine }: { engine: ImageEngine }) {
  const [aspectLocked, setAspectLocked] = useState(true);
  const [cropOpen, setCropOpen] = useState(false);
  const size = engine.imageDisplaySize();
  const w = size ? Math.round(size.w) : 0;
  const h = size ? Math.round(size.h) : 0;
  const aspect = h === 0 ? 1 : w / h;
  const crop = engine.getSelection()[0]?.qpCrop ?? noCrop;

  const applyWidth = (text: string, free: boolean) => {
    const n = imageSizeValue(text);
    if (n === null || n === w) return;
    if (aspectLocked && !free) engine.setImageSize(n, Math.round(n / aspect));
    else engine.setImageSize(n, undefined);
  };
  const applyHeight = (text: string, free: boolean) => {
    const n = imageSizeValue(text);
    if (n === null || n === h) return;
    if (aspectLocked && !free) engine.setImageSize(Math.round(n * aspect), n);
    else engine.setImageSize(undefined, n);
  };
  const sizeField = (title: string, value: number, apply: (text: string, free: boolean) => void) => (
    <input
      key={title + value}
      className="field field-mono"
      type="number"
      min={1}
      title={title}
      aria-label={title}
      defaultValue={value}
      style={{ flex: 1, minWidth: 0 }}
      onBlur={(e) => apply(e.currentTarget.value, false)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          apply(e.currentTarget.value, e.shiftKey);
        }
      }}
    />
  );

  return (
    <>
      <div className="prop-row">
        <span className="prop-label" style={labelStyle}>
          Size (px) · Shift = free
        </span>
        <div style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)' }}>
          {sizeField('Width', w, applyWidth)}
          <button
            type="button"
            className="tool-btn"
            title={aspectLocked ? 'Aspect locked' : 'Aspect free'}
            style={{ width: 26, height: 26, flexShrink: 0 }}
            onClick={() => setAspectLocked((l) => !l)}
          >
            {aspectLocked ? lineIcons.link : lineIcons.unlink}
          </button>
          {sizeField('Height', h, applyHeight)}
        </div>
      </div>
      <div className="prop-row">
        <span className="prop-label" style={labelStyle}>
          Image
        </span>
        <div style={{ display: 'flex', gap: 'var(--space-2)' }}>
          <button type="button" className="btn" title="Flip horizontal" style={{ flex: 1 }} onClick={() => engine.flipSelection('h')}>
            Flip H
          </button>
          <button type="button" className="btn" title="Flip vertical" style={{ flex: 1 }} onClick={() => engine.flipSelection('v')}>
            Flip V
          </button>
          <button
            type="button"
            className="btn"
            title="Crop edges"
            aria-pressed={cropOpen}
            style={{
              flex: 1,
              ...(cropOpen ? { background: 'var(--accent-subtle)', borderColor: 'var(--accent-border)' } : {}),
            }}
            onClick={() => setCropOpen((o) => !o)}
          >
            Crop
          </button>
        </div>
      </div>
      {cropOpen && (
        <div className="prop-row">
          <span className="prop-label" style={labelStyle}>
            Crop edges (%)
          </span>
          {cropEdges.map((edge) => (
            <div key={edge} style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)' }}>
              <span style={edgeLabelStyle}>{edge}</span>
              <GestureSlider
                engine={engine}
                label={'Crop ' + edge}
                min={0}
                max={45}
                style={{ flex: 1 }}
                value={Math.round((crop[edge] ?? 0) * 100)}
                onValue={(n) => engine.cropImage({ ...noCrop, ...crop, [edge]: n / 100 })}
              />
            </div>
          ))}
          <button type="button" className="btn" style={{ width: '100%', justifyContent: 'center' }} onClick={() => engine.cropImage({ ...noCrop })}>
            Reset crop
          </button>
        </div>
      )}
    </>
  );
}
