import { useRef, type CSSProperties, type ReactNode } from 'react';
import type { FabricObject } from 'fabric';
import type {
  AlignKind,
  ArrowCap,
  ArrowEnd,
  FrameOrder,
  ScreenBounds,
  Style,
  ToolId,
} from '../../engine/types';
import { ColorPicker } from './ColorPicker';
import { DropdownRow, VariesBadge } from './DropdownRow';
import { GestureField, GestureSlider } from './gestureControls';
import { hatchChoices, hatchTileURL } from './hatchSource';
import { ImagePanel, type ImageEngine } from './ImagePanel';
import {
  alignChoices,
  arrowCapChoices,
  cornerKinds,
  fillKinds,
  fillValue,
  fontChoices,
  fontSizeChoices,
  kindsOf,
  lineStyleChoices,
  opacityPercent,
  sloppinessChoices,
  strokeWidthChoices,
  variesAcross,
  type CapGlyph,
} from './styleValues';

/** What the style editor and its hosts need of the engine. */
export interface StyleEngine extends ImageEngine {
  style: Style;
  setStyle(partial: Partial<Style>): void;
  setArrowCap(which: ArrowEnd, cap: ArrowCap): void;
  setFrameName(name: string): void;
  selectedFrameOrder(): FrameOrder | null;
  moveFrameOrder(direction: 'up' | 'down'): void;
  duplicateSelection(): unknown;
  deleteSelection(): void;
  align(kind: AlignKind): void;
  selectionScreenBounds(): ScreenBounds | null;
}

export interface StyleEditorProps {
  engine: StyleEngine;
  tool: ToolId;
  selection: readonly FabricObject[];
  tick: number;
  compact?: boolean;
  recentColors: readonly string[];
}

const litStyle: CSSProperties = {
  background: 'var(--accent-subtle)',
  border: '1px solid var(--accent-border)',
  color: 'var(--accent)',
};
const plainStyle: CSSProperties = {
  background: 'var(--bg-input)',
  border: '1px solid var(--border)',
  color: 'var(--text-secondary)',
};
const choiceStyle = (lit: boolean, extra: CSSProperties = {}): CSSProperties => ({
  height: 28,
  minWidth: 28,
  padding: '0 6px',
  borderRadius: 'var(--radius-sm)',
  cursor: 'pointer',
  display: 'inline-flex',
  alignItems: 'center',
  justifyContent: 'center',
  fontSize: 'var(--text-xs)',
  ...(lit ? litStyle : plainStyle),
  ...extra,
});
const choicesStyle: CSSProperties = { display: 'flex', gap: 'var(--space-1)', flexWrap: 'nowrap', flexShrink: 0 };

interface Choice {
  key: string | number;
  title?: string;
  pressed: boolean;
  pick: () => void;
  content: ReactNode;
}

/** A row of toggle buttons, one lit: the choice in force. */
function ChoiceButtons({ choices }: { choices: readonly Choice[] }) {
  return (
    <div style={choicesStyle}>
      {choices.map((c) => (
        <button key={c.key} type="button" title={c.title} aria-pressed={c.pressed} style={choiceStyle(c.pressed)} onClick={c.pick}>
          {c.content}
        </button>
      ))}
    </div>
  );
}

function Row({ label, varies = false, children, style }: { label: string; varies?: boolean; children: ReactNode; style?: CSSProperties }) {
  return (
    <div className="prop-row" style={style}>
      <span className="prop-label" style={{ display: 'flex', alignItems: 'center' }}>
        {label}
        <VariesBadge on={varies} />
      </span>
      {children}
    </div>
  );
}

function CapGlyphSvg({ glyph, mirrored }: { glyph: CapGlyph; mirrored: boolean }) {
  return (
    <svg width={28} height={16} viewBox="0 0 28 16" style={mirrored ? { transform: 'scaleX(-1)' } : undefined} aria-hidden="true">
      <path d={glyph.line} stroke="currentColor" strokeWidth={1.6} fill="none" strokeLinecap="round" />
      {glyph.filledPath && <path d={glyph.filledPath} fill="currentColor" />}
      {glyph.dot && <circle cx={glyph.dot.cx} cy={glyph.dot.cy} r={glyph.dot.r} fill="currentColor" />}
    </svg>
  );
}

const capital = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);
const dashOf = (id: string) => lineStyleChoices.find((c) => c.id === id)?.dash ?? undefined;

/** The rows that show and change the engine's drawing style. */
export function StyleEditor({ engine, tool, selection, compact = false, recentColors }: StyleEditorProps) {
  const style = engine.style;
  const lastCornerRadius = useRef(style.cornerRadius > 0 ? style.cornerRadius : 14);
  if (style.cornerRadius > 0) lastCornerRadius.current = style.cornerRadius;

  const S = selection;
  const K = kindsOf(S);
  const has = (kind: string) => K.includes(kind);
  const anyIn = (kinds: readonly string[]) => (S.length ? K.some((k) => kinds.includes(k)) : kinds.includes(tool));
  const primaryKind = S.length ? K[0] : tool;
  const fillShown = anyIn(fillKinds);
  const edgesShown = anyIn(cornerKinds);
  const textShown = S.length ? has('text') : tool === 'text';
  const capsShown = S.length ? has('arrow') : tool === 'arrow';
  const pictureShown = has('image');
  const frame = S.length === 1 && S[0].qpKind === 'frame' ? S[0] : null;
  const firstArrow = S.find((el) => el.qpKind === 'arrow');
  const caps = {
    start: firstArrow?.qpArrow?.startCap ?? style.arrowStartCap,
    end: firstArrow?.qpArrow?.endCap ?? style.arrowEndCap,
  };

  if (tool === 'select' && S.length === 0) {
    return (
      <div style={{ fontSize: 'var(--text-sm)', color: 'var(--text-secondary)' }}>
        Pick a tool, or select an element to edit its properties.
      </div>
    );
  }

  const rows: ReactNode[] = [];

  rows.push(
    <DropdownRow
      key="color"
      label="Color"
      varies={variesAcross(S, (el) => el.stroke)}
      preview={<span style={{ width: 18, height: 18, borderRadius: '50%', background: style.stroke, border: '1px solid var(--border-strong)' }} />}
    >
      {(close) => (
        <ColorPicker
          current={style.stroke}
          recent={recentColors}
          onPick={(stroke) => {
            engine.setStyle({ stroke });
            close();
          }}
        />
      )}
    </DropdownRow>,
  );

  if (!compact && fillShown) {
    const mode = style.fill === 'none' ? 'none' : style.fillHatch !== 'solid' && style.fillHatch !== 'none' ? 'hatch' : 'solid';
    const C = style.fill === 'none' ? '#808080' : style.fill;
    const colourRow = (hatch: boolean) => (
      <DropdownRow
        label="Colour"
        preview={<span style={{ width: 22, height: 16, borderRadius: 3, background: style.fill, border: '1px solid var(--border-strong)' }} />}
      >
        {(close) => (
          <ColorPicker
            current={style.fill}
            recent={recentColors}
            onPick={(fill) => {
              engine.setStyle(hatch ? { fill } : { fill, fillHatch: 'solid' });
              close();
            }}
          />
        )}
      </DropdownRow>
    );
    rows.push(
      <Row key="fill" label="Fill" varies={variesAcross(S, (el) => fillValue(el.fill))}>
        <div style={{ ...choicesStyle, flexWrap: 'nowrap', marginBottom: 'var(--space-2)' }}>
          <button type="button" style={choiceStyle(mode === 'none', { flex: 1 })} onClick={() => engine.setStyle({ fill: 'none', fillHatch: 'none' })}>
            ✕ None
          </button>
          <button type="button" style={choiceStyle(mode === 'solid', { flex: 1 })} onClick={() => engine.setStyle({ fill: C, fillHatch: 'solid' })}>
            Solid
          </button>
          <button
            type="button"
            style={choiceStyle(mode === 'hatch', { flex: 1 })}
            onClick={() => engine.setStyle({ fill: C, fillHatch: mode === 'hatch' ? style.fillHatch : 'diagonal' })}
          >
            Hatch
          </button>
        </div>
        {mode === 'solid' && colourRow(false)}
        {mode === 'hatch' && (
          <>
            <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 'var(--space-1)', marginBottom: 'var(--space-2)' }}>
              {hatchChoices.map((h) => {
                const url = hatchTileURL(h.kind);
                return (
                  <button
                    key={h.kind}
                    type="button"
                    title={h.label}
                    aria-pressed={style.fillHatch === h.kind}
                    onClick={() => engine.setStyle({ fillHatch: h.kind })}
                    style={{
                      height: 36,
                      borderRadius: 'var(--radius-sm)',
                      cursor: 'pointer',
                      backgroundColor: 'var(--bg-input)',
                      backgroundImage: url ? `url("${url}")` : undefined,
                      backgroundSize: '14px 14px',
                      backgroundRepeat: 'repeat',
                      border: '1px solid ' + (style.fillHatch === h.kind ? 'var(--accent)' : 'var(--border-strong)'),
                    }}
                  />
                );
              })}
            </div>
            {colourRow(true)}
          </>
        )}
      </Row>,
    );
  }

  rows.push(
    <DropdownRow
      key="weight"
      label="Weight"
      varies={variesAcross(S, (el) => el.strokeWidth)}
      preview={
        <span
          style={{
            width: 22,
            height: Math.max(2, style.strokeWidth),
            borderRadius: style.strokeWidth,
            background: 'currentColor',
          }}
        />
      }
    >
      {(close) => (
        <div style={{ display: 'flex', flexDirection: 'column', gap: 'var(--space-1)' }}>
          {strokeWidthChoices.map((n) => (
            <button
              key={n}
              type="button"
              aria-pressed={style.strokeWidth === n}
              style={choiceStyle(style.strokeWidth === n, { height: 40, justifyContent: 'space-between', padding: '0 10px' })}
              onClick={() => {
                engine.setStyle({ strokeWidth: n });
                close();
              }}
            >
              <span>{n} px</span>
              <span style={{ width: 60, height: n, background: 'currentColor', borderRadius: n }} />
            </button>
          ))}
        </div>
      )}
    </DropdownRow>,
  );

  if (primaryKind !== 'text') {
    rows.push(
      <DropdownRow
        key="style"
        label="Style"
        varies={variesAcross(S, (el) => el.strokeDashArray)}
        preview={
          <svg width={24} height={8} aria-hidden="true">
            <line x1={0} y1={4} x2={24} y2={4} stroke="currentColor" strokeWidth={2} strokeDasharray={dashOf(style.lineStyle)} />
          </svg>
        }
      >
        {(close) => (
          <div style={{ display: 'flex', flexDirection: 'column', gap: 'var(--space-1)' }}>
            {lineStyleChoices.map((c) => (
              <button
                key={c.id}
                type="button"
                aria-pressed={style.lineStyle === c.id}
                style={choiceStyle(style.lineStyle === c.id, { height: 40, flexDirection: 'column', gap: 4 })}
                onClick={() => {
                  engine.setStyle({ lineStyle: c.id });
                  close();
                }}
              >
                <span>{capital(c.id)}</span>
                <svg width={80} height={6} aria-hidden="true">
                  <line x1={0} y1={3} x2={80} y2={3} stroke="currentColor" strokeWidth={2} strokeDasharray={c.dash ?? undefined} />
                </svg>
              </button>
            ))}
          </div>
        )}
      </DropdownRow>,
    );
  }

  if (!compact && capsShown) {
    for (const which of ['start', 'end'] as const) {
      rows.push(
        <Row key={which} label={which === 'start' ? 'Start' : 'End'}>
          <ChoiceButtons choices={arrowCapChoices.map((c) => ({
            key: c.id,
            title: c.label,
            pressed: caps[which] === c.id,
            pick: () => engine.setArrowCap(which, c.id),
            content: <CapGlyphSvg glyph={c.glyph} mirrored={which === 'start'} />,
          }))} />
        </Row>,
      );
    }
  }

  rows.push(
    <Row key="sloppiness" label="Plotchiness">
      <ChoiceButtons choices={sloppinessChoices.map((c) => ({
        key: c.level,
        title: c.label,
        pressed: style.sloppiness === c.level,
        pick: () => engine.setStyle({ sloppiness: c.level }),
        content: (
          <svg width={24} height={14} viewBox="0 0 24 14" aria-hidden="true">
            <path d={c.path} stroke="currentColor" strokeWidth={1.6} fill="none" strokeLinecap="round" />
          </svg>
        ),
      }))} />
    </Row>,
  );

  if (!compact && frame) {
    const order = engine.selectedFrameOrder();
    rows.push(
      <Row key="frame-name" label="Frame name">
        <input
          key={frame.qpId}
          className="field"
          aria-label="Frame name"
          defaultValue={frame.qpFrameName || 'Frame'}
          onKeyDown={(e) => {
            if (e.key === 'Enter') e.currentTarget.blur();
          }}
          onBlur={(e) => engine.setFrameName(e.currentTarget.value.trim() || 'Frame')}
        />
      </Row>,
    );
    if (order) {
      rows.push(
        <Row key="slide-order" label="Slide order">
          <div style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)' }}>
            <button type="button" title="Move earlier" style={choiceStyle(false)} disabled={order.index <= 1} onClick={() => engine.moveFrameOrder('up')}>
              ↑
            </button>
            <span style={{ fontFamily: 'var(--font-mono)', fontSize: 'var(--text-xs)' }}>
              {order.index} / {order.total}
            </span>
            <button
              type="button"
              title="Move later"
              style={choiceStyle(false)}
              disabled={order.index >= order.total}
              onClick={() => engine.moveFrameOrder('down')}
            >
              ↓
            </button>
          </div>
        </Row>,
      );
    }
  }

  if (!compact && pictureShown) rows.push(<ImagePanel key="image" engine={engine} />);

  const opacity = Math.round(style.opacity * 100);
  rows.push(
    <Row key="opacity" label="Opacity" varies={variesAcross(S, (el) => el.opacity)}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)' }}>
        <GestureSlider
          engine={engine}
          label="Opacity"
          min={0}
          max={100}
          style={{ flex: 1, minWidth: 60 }}
          value={opacity}
          onValue={(n) => engine.setStyle({ opacity: n / 100 })}
        />
        <GestureField
          engine={engine}
          className="field field-mono"
          label="Opacity value"
          style={{ width: 44, flexShrink: 0 }}
          value={String(opacity)}
          onText={(text) => engine.setStyle({ opacity: opacityPercent(text) / 100 })}
        />
      </div>
    </Row>,
  );

  if (textShown) {
    rows.push(
      <Row key="font" label="Font">
        <ChoiceButtons choices={fontChoices.map((f) => ({
          key: f.id,
          pressed: style.font === f.id,
          pick: () => engine.setStyle({ font: f.id }),
          content: f.label,
        }))} />
      </Row>,
      <Row key="height" label="Height" varies={variesAcross(S, (el) => (el as FabricObject & { fontSize?: number }).fontSize)}>
        <ChoiceButtons choices={fontSizeChoices.map((f) => ({
          key: f.label,
          title: f.px + 'px',
          pressed: style.fontSize === f.px,
          pick: () => engine.setStyle({ fontSize: f.px }),
          content: f.label,
        }))} />
      </Row>,
    );
  }

  if (!compact && edgesShown) {
    rows.push(
      <Row key="edges" label="Edges">
        <div style={{ ...choicesStyle, flexWrap: 'nowrap', marginBottom: 'var(--space-2)' }}>
          <button
            type="button"
            aria-pressed={style.cornerRadius === 0}
            style={choiceStyle(style.cornerRadius === 0, { flex: 1 })}
            onClick={() => engine.setStyle({ cornerRadius: 0 })}
          >
            □ Sharp
          </button>
          <button
            type="button"
            aria-pressed={style.cornerRadius > 0}
            style={choiceStyle(style.cornerRadius > 0, { flex: 1 })}
            onClick={() => engine.setStyle({ cornerRadius: lastCornerRadius.current })}
          >
            ▢ Round
          </button>
        </div>
        <div style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-2)' }}>
          <GestureSlider
            engine={engine}
            label="Corner radius"
            min={0}
            max={48}
            style={{ flex: 1 }}
            value={style.cornerRadius}
            onValue={(cornerRadius) => engine.setStyle({ cornerRadius })}
          />
          <span style={{ fontFamily: 'var(--font-mono)', fontSize: 'var(--text-xs)' }}>{style.cornerRadius}px</span>
        </div>
      </Row>,
    );
  }

  if (S.length > 0) {
    rows.push(
      <Row key="selected" label={S.length + ' selected'} style={{ marginTop: 'var(--space-5)' }}>
        <div style={{ display: 'flex', gap: 'var(--space-2)' }}>
          <button type="button" className="btn" style={{ flex: 1, justifyContent: 'center' }} onClick={() => void engine.duplicateSelection()}>
            Duplicate
          </button>
          <button type="button" className="btn" style={{ flex: 1, justifyContent: 'center' }} onClick={() => engine.deleteSelection()}>
            Delete
          </button>
        </div>
      </Row>,
    );
  }

  if (!compact && S.length >= 2) {
    rows.push(
      <Row key="align" label="Align">
        <div style={choicesStyle}>
          {alignChoices.map((a) => (
            <button key={a.kind} type="button" title={'Align ' + a.kind} style={choiceStyle(false)} onClick={() => engine.align(a.kind)}>
              <svg width={16} height={16} viewBox="0 0 16 16" aria-hidden="true">
                <path d={a.path} stroke="currentColor" strokeWidth={1.4} fill="none" strokeLinecap="round" />
              </svg>
            </button>
          ))}
        </div>
      </Row>,
    );
  }

  return (
    <div
      className={'style-editor' + (compact ? ' compact' : '')}
      style={{ display: 'flex', flexDirection: compact ? 'row' : 'column', gap: compact ? 'var(--space-4)' : 'var(--space-1)', alignItems: compact ? 'center' : undefined }}
    >
      {rows}
    </div>
  );
}
