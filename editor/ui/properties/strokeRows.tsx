// Rows for the outline every element has: colour, weight, line style, plotchiness, opacity.
import { ColorPicker } from './ColorPicker';
import { ChoiceList, Row, StyleChoiceRow } from './choices';
import { DropdownRow } from './DropdownRow';
import { GestureField, GestureSlider } from './gestureControls';
import type { RowProps } from './styleEngine';
import { strokeWidthChoices } from '../../engine/core/tables';
import { lineStyleChoices, opacityPercent, sloppinessChoices, variesAcross } from './styleValues';

const capital = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);
const dashOf = (id: string) => lineStyleChoices.find((c) => c.id === id)?.dash ?? undefined;

export function ColorRow({ engine, selection, recentColors }: RowProps & { recentColors: readonly string[] }) {
  const { stroke } = engine.style;
  return (
    <DropdownRow
      label="Color"
      varies={variesAcross(selection, (el) => el.stroke)}
      preview={<span className="stroke-swatch" style={{ background: stroke }} />}
    >
      {(close) => (
        <ColorPicker
          current={stroke}
          recent={recentColors}
          onPick={(picked) => {
            engine.setStyle({ stroke: picked });
            close();
          }}
        />
      )}
    </DropdownRow>
  );
}

export function WeightRow({ engine, selection }: RowProps) {
  const width = engine.style.strokeWidth;
  return (
    <DropdownRow
      label="Weight"
      varies={variesAcross(selection, (el) => el.strokeWidth)}
      preview={<span className="weight-bar preview" style={{ height: Math.max(2, width), borderRadius: width }} />}
    >
      {(close) => (
        <ChoiceList
          close={close}
          itemClass="weight-choice"
          choices={strokeWidthChoices.map((n) => ({
            key: n,
            pressed: width === n,
            pick: () => engine.setStyle({ strokeWidth: n }),
            content: (
              <>
                <span>{n} px</span>
                <span className="weight-bar sample" style={{ height: n, borderRadius: n }} />
              </>
            ),
          }))}
        />
      )}
    </DropdownRow>
  );
}

export function LineStyleRow({ engine, selection }: RowProps) {
  const { lineStyle } = engine.style;
  return (
    <DropdownRow
      label="Style"
      varies={variesAcross(selection, (el) => el.strokeDashArray)}
      preview={
        <svg width={24} height={8} aria-hidden="true">
          <line x1={0} y1={4} x2={24} y2={4} stroke="currentColor" strokeWidth={2} strokeDasharray={dashOf(lineStyle)} />
        </svg>
      }
    >
      {(close) => (
        <ChoiceList
          close={close}
          itemClass="line-style-choice"
          choices={lineStyleChoices.map((c) => ({
            key: c.id,
            pressed: lineStyle === c.id,
            pick: () => engine.setStyle({ lineStyle: c.id }),
            content: (
              <>
                <span>{capital(c.id)}</span>
                <svg width={80} height={6} aria-hidden="true">
                  <line x1={0} y1={3} x2={80} y2={3} stroke="currentColor" strokeWidth={2} strokeDasharray={c.dash ?? undefined} />
                </svg>
              </>
            ),
          }))}
        />
      )}
    </DropdownRow>
  );
}

export function SloppinessRow({ engine }: RowProps) {
  return (
    <StyleChoiceRow
      engine={engine}
      label="Plotchiness"
      field="sloppiness"
      options={sloppinessChoices.map((c) => ({
        value: c.level,
        title: c.label,
        content: (
          <svg width={24} height={14} viewBox="0 0 24 14" aria-hidden="true">
            <path d={c.path} stroke="currentColor" strokeWidth={1.6} fill="none" strokeLinecap="round" />
          </svg>
        ),
      }))}
    />
  );
}

export function OpacityRow({ engine, selection }: RowProps) {
  const opacity = Math.round(engine.style.opacity * 100);
  return (
    <Row label="Opacity" varies={variesAcross(selection, (el) => el.opacity)}>
      <div className="prop-line">
        <GestureSlider
          engine={engine}
          label="Opacity"
          className="opacity-slider"
          min={0}
          max={100}
          value={opacity}
          onValue={(n) => engine.setStyle({ opacity: n / 100 })}
        />
        <GestureField
          engine={engine}
          className="field field-mono opacity-field"
          label="Opacity value"
          value={String(opacity)}
          onText={(text) => engine.setStyle({ opacity: opacityPercent(text) / 100 })}
        />
      </div>
    </Row>
  );
}
