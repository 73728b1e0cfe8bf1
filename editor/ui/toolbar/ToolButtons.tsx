// The drawing tools across the middle of the toolbar, the current one lit.
import type { RefObject } from 'react';
import type { ToolId } from '../../engine/core/types';
import { toolButtonTitle, toolButtons, type CommandRunner } from '../commands';
import { lineIcons } from '../icons';

export function ToolButtons({ groupRef, tool, commands }: { groupRef: RefObject<HTMLDivElement | null>; tool: ToolId; commands: CommandRunner }) {
  return (
    <div style={{ flex: 1, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
      <div ref={groupRef} style={{ display: 'flex', alignItems: 'center', gap: 'var(--space-1)', flexShrink: 0 }}>
        {toolButtons.map((b, i) =>
          b === null ? (
            <div key={`sep${i}`} className="tool-sep" style={{ flexShrink: 0 }} />
          ) : (
            <button
              key={b.id}
              data-tool={b.id}
              className={b.id === tool ? 'tool-btn active' : 'tool-btn'}
              title={toolButtonTitle(b)}
              style={{ flexShrink: 0 }}
              onClick={() => {
                commands.run(b.command);
              }}
            >
              {lineIcons[b.icon]}
            </button>
          ),
        )}
      </div>
    </div>
  );
}
