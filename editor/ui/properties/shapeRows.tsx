// Rows for what only some kinds have: fill, corners, arrow caps, and text.
import type { RefObject } from 'react';
import type { FabricObject } from 'fabric';
import type { ArrowEnd } from '../../engine/core/types';
import { ColorPicker } from './ColorPicker';
import { ChoiceButtons, Row, StyleChoiceRow } from './choices';
import { DropdownRow } from './DropdownRow';
import { GestureSlider } from './gestureControls';
import { hatchChoices, hatchTileURL } from './hatchSource';
import type { RowProps } from './styleEngine';
import { fontSizeChoices } from '../../engine/core/tables';
import { arrowCapChoices, fillValue, fontChoices, variesAcross, type CapGlyph } from './styleValues';

type FillMode = 'none' | 'solid' | 'hatch';

function FillColourRow({ engine, recentColors, keepHatch }: RowProps & { recentColors: readonly string[]; keepHatch: boolean }) {
  const { fill } = engine.style;
  return (
    <DropdownRow label="Colour" preview={<span className="fill-swatch" style={{ background: fill }} />}>
      {(close) => (
        <ColorPicker
          current={fill}
          recent={recentColors}
          onPick={(picked) => {
            engine.setStyle(keepHatch ? { fill: picked } : { fill: picked, fillHatch: 'solid' });
            close();
          }}
        />
      )}
    </DropdownRow>
  );
}

function HatchGrid({ engine }: RowProps) {
  return (
    <div className="hatch-grid">
      {hatchChoices.map((h) => {
        const url = hatchTileURL(h.kind);
        return (
          <button
            key={h.kind}
            type="button"
            title={h.label}
            className="hatch-choice"
            aria-pressed={engine.style.fillHatch === h.kind}
            onClick={() => engine.setStyle({ fillHatch: h.kind })}
            style={url ? { backgroundImage: `url("${url}")` } : undefined}
          />
        );
      })}
    </div>
  );
}

export function FillRow(props: RowProps & { recentColors: readonly string[] }) {
  const { engine, selection } = props;
  const { fill, fillHatch } = engine.style;
  const mode: FillMode = fill === 'none' ? 'none' : fillHatch !== 'solid' && fillHatch !== 'none' ? 'hatch' : 'solid';
  const colour = fill === 'none' ? '#808080' : fill;
  return (
    <Row label="Fill" varies={variesAcross(selection, (el) => fillValue(el.fill))}>
      <div className="choice-spaced">
        <ChoiceButtons
          wide
          choices={[
            { key: 'none', pressed: mode === 'none', pick: () => engine.setStyle({ fill: 'none', fillHatch: 'none' }), content: '✕ None' },
            { key: 'solid', pressed: mode === 'solid', pick: () => engine.setStyle({ fill: colour, fillHatch: 'solid' }), content: 'Solid' },
            {
              key: 'hatch',
              pressed: mode === 'hatch',
              pick: () => engine.setStyle({ fill: colour, fillHatch: mode === 'hatch' ? fillHatch : 'diagonal' }),
              content: 'Hatch',
            },
          ]}
        />
      </div>
      {mode === 'hatch' && <HatchGrid {...props} />}
      {mode !== 'none' && <FillColourRow {...props} keepHatch={mode === 'hatch'} />}
    </Row>
  );
}

/** `lastRadius` is the editor's memory of the last radius above 0, which "Round" brings back. */
export function EdgesRow({ engine, lastRadius }: RowProps & { lastRadius: RefObject<number> }) {
  const radius = engine.style.cornerRadius;
  return (
    <Row label="Edges">
      <div className="choice-spaced">
        <ChoiceButtons
          wide
          choices={[
            { key: 'sharp', pressed: radius === 0, pick: () => engine.setStyle({ cornerRadius: 0 }), content: '□ Sharp' },
            { key: 'round', pressed: radius > 0, pick: () => engine.setStyle({ cornerRadius: lastRadius.current }), content: '▢ Round' },
          ]}
        />
      </div>
      <div className="prop-line">
        <GestureSlider
          engine={engine}
          label="Corner radius"
          className="radius-slider"
          min={0}
          max={48}
          value={radius}
          onValue={(cornerRadius) => engine.setStyle({ cornerRadius })}
        />
        <span className="mono-xs">{radius}px</span>
      </div>
    </Row>
  );
}

function CapGlyphSvg({ glyph, mirrored }: { glyph: CapGlyph; mirrored: boolean }) {
  return (
    <svg width={28} height={16} viewBox="0 0 28 16" className={mirrored ? 'mirrored' : undefined} aria-hidden="true">
      <path d={glyph.line} stroke="currentColor" strokeWidth={1.6} fill="none" strokeLinecap="round" />
      {glyph.filledPath && <path d={glyph.filledPath} fill="currentColor" />}
      {glyph.dot && <circle cx={glyph.dot.cx} cy={glyph.dot.cy} r={glyph.dot.r} fill="currentColor" />}
    </svg>
  );
}

/** The caps shown: those of the first selected arrow, else the style's. */
export function CapRow({ engine, selection, which }: RowProps & { which: ArrowEnd }) {
  const arrow = selection.find((el) => el.qpKind === 'arrow');
  const shown = which === 'start'
    ? arrow?.qpArrow?.startCap ?? engine.style.arrowStartCap
    : arrow?.qpArrow?.endCap ?? engine.style.arrowEndCap;
  return (
    <Row label={which === 'start' ? 'Start' : 'End'}>
      <ChoiceButtons
        choices={arrowCapChoices.map((c) => ({
          key: c.id,
          title: c.label,
          pressed: shown === c.id,
          pick: () => engine.setArrowCap(which, c.id),
          content: <CapGlyphSvg glyph={c.glyph} mirrored={which === 'start'} />,
        }))}
      />
    </Row>
  );
}

export function FontRow({ engine }: RowProps) {
  return <StyleChoiceRow engine={engine} label="Font" field="font" options={fontChoices.map((f) => ({ value: f.id, content: f.label }))} />;
}

export function HeightRow({ engine, selection }: RowProps) {
  return (
    <StyleChoiceRow
      engine={engine}
      label="Height"
      field="fontSize"
      varies={variesAcross(selection, (el) => (el as FabricObject & { fontSize?: number }).fontSize)}
      options={fontSizeChoices.map((f) => ({ value: f.px, title: f.px + 'px', content: f.label }))}
    />
  );
}
