import { afterEach, expect, it } from 'vitest';
import { userEvent } from 'vitest/browser';
import '../styles/index.css';
import { defaultStyle } from '../../engine/core/tables';
import type { ToolId } from '../../engine/core/types';
import { mount, type Mounted } from '../testing/mount';
import { ToolStrip } from './PropertiesPanel';
import type { StyleEngine } from './StyleEditor';

// An engine that answers every question with nothing: the strip only needs its style to draw.
const quietEngine = new Proxy({ style: { ...defaultStyle } } as Record<string, unknown>, {
  get: (target, prop: string) =>
    prop in target ? target[prop] : prop === 'selectedFrameOrder' ? () => ({ index: 1, total: 1 }) : prop === 'getSelection' ? () => [] : () => null,
}) as unknown as StyleEngine;

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

/** How far any piece of the popover's content reaches past its inner box, in pixels. */
function spill(popover: HTMLElement): number {
  const box = popover.getBoundingClientRect();
  let worst = popover.scrollWidth - popover.clientWidth;
  for (const el of popover.querySelectorAll('*')) {
    const r = el.getBoundingClientRect();
    if (r.width > 0) worst = Math.max(worst, r.right - box.right, box.left - r.left);
  }
  return worst;
}

it.each<ToolId>(['rect', 'text', 'arrow'])('every popover of the %s tool strip holds its content', async (tool) => {
  mounted = mount(<ToolStrip engine={quietEngine} tool={tool} active tick={0} recentColors={[]} />);
  const rows = [...document.querySelectorAll<HTMLElement>('.tool-strip .dropdown-row')];
  expect(rows.length).toBeGreaterThan(0);
  for (const row of rows) {
    await userEvent.click(row.querySelector('button')!);
    const popover = row.querySelector<HTMLElement>('.dropdown-popover')!;
    const label = row.querySelector('button > span')!.textContent;
    expect({ label, spill: spill(popover) }).toEqual({ label, spill: 0 });
    expect(popover.getBoundingClientRect().width).toBeGreaterThanOrEqual(row.getBoundingClientRect().width);
    // One line per label: nothing wraps.
    for (const b of popover.querySelectorAll('button')) {
      const lines = [...b.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim()).length;
      if (lines > 0) expect({ label, text: b.textContent, wraps: b.getClientRects().length > 1 || b.scrollHeight > b.clientHeight + 1 }).toEqual({ label, text: b.textContent, wraps: false });
    }
    await userEvent.click(row.querySelector('button')!);
  }
});
