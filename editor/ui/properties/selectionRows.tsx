// Rows that act on the selection itself: a frame's name and place, duplicate and delete, align.
import type { FabricObject } from 'fabric';
import { choiceClass, Row } from './choices';
import type { RowProps } from './styleEngine';
import { alignChoices } from './styleValues';

export function FrameRows({ engine, frame }: RowProps & { frame: FabricObject }) {
  const order = engine.selectedFrameOrder();
  return (
    <>
      <Row label="Frame name">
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
      </Row>
      {order && (
        <Row label="Slide order">
          <div className="prop-line">
            <button type="button" title="Move earlier" className={choiceClass(false)} disabled={order.index <= 1} onClick={() => engine.moveFrameOrder('up')}>
              ↑
            </button>
            <span className="mono-xs">
              {order.index} / {order.total}
            </span>
            <button
              type="button"
              title="Move later"
              className={choiceClass(false)}
              disabled={order.index >= order.total}
              onClick={() => engine.moveFrameOrder('down')}
            >
              ↓
            </button>
          </div>
        </Row>
      )}
    </>
  );
}

export function SelectedRow({ engine, selection }: RowProps) {
  return (
    <Row label={selection.length + ' selected'} className="selected-row">
      <div className="selected-actions">
        <button type="button" className="btn" onClick={() => void engine.duplicateSelection()}>
          Duplicate
        </button>
        <button type="button" className="btn" onClick={() => engine.deleteSelection()}>
          Delete
        </button>
      </div>
    </Row>
  );
}

export function AlignRow({ engine }: RowProps) {
  return (
    <Row label="Align">
      <div className="choice-row">
        {alignChoices.map((a) => (
          <button key={a.kind} type="button" title={'Align ' + a.kind} className={choiceClass(false)} onClick={() => engine.align(a.kind)}>
            <svg width={16} height={16} viewBox="0 0 16 16" aria-hidden="true">
              <path d={a.path} stroke="currentColor" strokeWidth={1.4} fill="none" strokeLinecap="round" />
            </svg>
          </button>
        ))}
      </div>
    </Row>
  );
}
