import { useEffect, useRef } from 'react';
import type { FabricObject } from 'fabric';
import type { ToolId } from '../../engine/core/types';
import { ImagePanel } from './ImagePanel';
import { AlignRow, FrameRows, SelectedRow } from './selectionRows';
import { CapRow, EdgesRow, FillRow, FontRow, HeightRow } from './shapeRows';
import { ColorRow, LineStyleRow, OpacityRow, SloppinessRow, WeightRow } from './strokeRows';
import type { StyleEngine } from './styleEngine';
import { cornerKinds, fillKinds, kindsOf } from './styleValues';

export type { StyleEngine } from './styleEngine';

export interface StyleEditorProps {
  engine: StyleEngine;
  tool: ToolId;
  selection: readonly FabricObject[];
  tick: number;
  compact?: boolean;
  recentColors: readonly string[];
}

/** Which rows a selection (or, with nothing selected, a tool) calls for. */
function rowsFor(selection: readonly FabricObject[], tool: ToolId) {
  const kinds = kindsOf(selection);
  const any = selection.length > 0;
  const anyIn = (list: readonly string[]) => (any ? kinds.some((k) => list.includes(k)) : list.includes(tool));
  return {
    fill: anyIn(fillKinds),
    edges: anyIn(cornerKinds),
    text: any ? kinds.includes('text') : tool === 'text',
    caps: any ? kinds.includes('arrow') : tool === 'arrow',
    picture: kinds.includes('image'),
    lineStyle: (any ? kinds[0] : tool) !== 'text',
    frame: selection.length === 1 && selection[0].qpKind === 'frame' ? selection[0] : null,
  };
}

/** The rows that show and change the engine's drawing style. */
export function StyleEditor({ engine, tool, selection, compact = false, recentColors }: StyleEditorProps) {
  const radius = engine.style.cornerRadius;
  // The last radius above 0 this editor has seen: what "Round" brings back after "Sharp".
  const lastRadius = useRef(radius > 0 ? radius : 14);
  useEffect(() => {
    if (radius > 0) lastRadius.current = radius;
  }, [radius]);

  if (tool === 'select' && selection.length === 0) {
    return <div className="style-hint">Pick a tool, or select an element to edit its properties.</div>;
  }

  const show = rowsFor(selection, tool);
  const full = !compact;
  const row = { engine, selection };
  return (
    <div className={'style-editor' + (compact ? ' compact' : '')}>
      <ColorRow {...row} recentColors={recentColors} />
      {full && show.fill && <FillRow {...row} recentColors={recentColors} />}
      <WeightRow {...row} />
      {show.lineStyle && <LineStyleRow {...row} />}
      {full && show.caps && (
        <>
          <CapRow {...row} which="start" />
          <CapRow {...row} which="end" />
        </>
      )}
      <SloppinessRow {...row} />
      {full && show.frame && <FrameRows {...row} frame={show.frame} />}
      {full && show.picture && <ImagePanel engine={engine} />}
      <OpacityRow {...row} />
      {show.text && (
        <>
          <FontRow {...row} />
          <HeightRow {...row} />
        </>
      )}
      {full && show.edges && <EdgesRow {...row} lastRadius={lastRadius} />}
      {selection.length > 0 && <SelectedRow {...row} />}
      {full && selection.length >= 2 && <AlignRow {...row} />}
    </div>
  );
}
