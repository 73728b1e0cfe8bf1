import { useEffect, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { userEvent } from 'vitest/browser';
import type { FabricObject } from 'fabric';
import '../styles/index.css';
import { defaultStyle } from '../../engine/core/tables';
import type { CropInsets, ImageSize, Style, ToolId } from '../../engine/core/types';
import { mount, type Mounted } from '../testing/mount';
import { ColorPicker } from './ColorPicker';
import { PropertiesPanel, ToolStrip } from './PropertiesPanel';
import { StyleEditor, type StyleEngine } from './StyleEditor';

// A stand-in engine: it keeps the style and a picture size, and records every call; `steps`
// holds what each commit recorded, and `previews` counts changes made as a preview.
function fakeEngine(style: Partial<Style> = {}, image: ImageSize | null = null) {
  const calls: Array<[string, ...unknown[]]> = [];
  const steps: Array<{ opacity: number; cornerRadius: number; crop: unknown }> = [];
  let size = image;
  let lastCrop: unknown = null;
  const engine: StyleEngine & { calls: typeof calls; steps: typeof steps; previews: number; changed?: () => void } = {
    calls,
    steps,
    previews: 0,
    style: { ...defaultStyle, ...style },
    previewChange(apply) {
      engine.previews++;
      apply();
    },
    commit: () => void steps.push({ opacity: engine.style.opacity, cornerRadius: engine.style.cornerRadius, crop: lastCrop }),
    setStyle(partial) {
      calls.push(['setStyle', partial]);
      Object.assign(engine.style, partial);
      engine.changed?.();
    },
    setArrowCap: (which, cap) => void calls.push(['setArrowCap', which, cap]),
    setFrameName: (name) => void calls.push(['setFrameName', name]),
    selectedFrameOrder: () => ({ index: 1, total: 3 }),
    moveFrameOrder: (d) => void calls.push(['moveFrameOrder', d]),
    duplicateSelection: () => void calls.push(['duplicateSelection']),
    deleteSelection: () => void calls.push(['deleteSelection']),
    align: (kind) => void calls.push(['align', kind]),
    selectionScreenBounds: () => ({ left: 100, right: 200, top: 300, bottom: 400 }),
    imageDisplaySize: () => size,
    setImageSize(w, h) {
      calls.push(['setImageSize', w, h]);
      if (size) size = { w: w ?? size.w, h: h ?? size.h };
    },
    cropImage(insets: CropInsets) {
      calls.push(['cropImage', insets]);
      lastCrop = insets;
    },
    flipSelection: (d) => void calls.push(['flipSelection', d]),
    getSelection: () => [],
  };
  return engine;
}
const el = (props: Record<string, unknown>) => props as unknown as FabricObject;
const rect = (stroke = '#ff0000', extra: Record<string, unknown> = {}) =>
  el({ type: 'rect', qpKind: 'rect', stroke, fill: '#00ff00', strokeWidth: 3, opacity: 1, ...extra });

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

const q = <T extends Element = HTMLElement>(sel: string, root: ParentNode = document) => root.querySelector<T>(sel);
const labels = () => Array.from(document.querySelectorAll('.prop-label, .dropdown-row > button > span:first-child')).map((l) => l.firstChild?.textContent);
const button = (text: string) =>
  Array.from(document.querySelectorAll<HTMLButtonElement>('button')).find((b) => b.textContent?.trim() === text || b.title === text)!;

/** The rows re-rendered after every style change, as the engine's notifications do in the editor. */
function LiveEditor({ engine, selection }: { engine: ReturnType<typeof fakeEngine>; selection: FabricObject[] }) {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    engine.changed = () => setTick((t) => t + 1);
    return () => void (engine.changed = undefined);
  }, [engine]);
  return <StyleEditor engine={engine} tool="select" selection={selection} tick={tick} recentColors={[]} />;
}

function editor(engine: StyleEngine, tool: ToolId, selection: FabricObject[], compact = false) {
  return <StyleEditor engine={engine} tool={tool} selection={selection} tick={0} compact={compact} recentColors={[]} />;
}

describe('StyleEditor rows', () => {
  it.each<[string, ToolId, FabricObject[], boolean, string[]]>([
    ['the rectangle tool strip', 'rect', [], true, ['Color', 'Weight', 'Style', 'Plotchiness', 'Opacity']],
    ['the text tool strip', 'text', [], true, ['Color', 'Weight', 'Plotchiness', 'Opacity', 'Font', 'Height']],
    [
      'text first, then a rectangle',
      'select',
      [el({ type: 'i-text', qpKind: 'text' }), rect()],
      false,
      ['Color', 'Fill', 'Weight', 'Plotchiness', 'Opacity', 'Font', 'Height', 'Edges', '2 selected', 'Align'],
    ],
    [
      'a rectangle first, then text',
      'select',
      [rect(), el({ type: 'i-text', qpKind: 'text' })],
      false,
      ['Color', 'Fill', 'Weight', 'Style', 'Plotchiness', 'Opacity', 'Font', 'Height', 'Edges', '2 selected', 'Align'],
    ],
    [
      'one arrow',
      'select',
      [el({ type: 'group', qpKind: 'arrow', qpArrow: { startCap: 'dot', endCap: 'open' } })],
      false,
      ['Color', 'Weight', 'Style', 'Start', 'End', 'Plotchiness', 'Opacity', '1 selected'],
    ],
    [
      'one frame',
      'select',
      [el({ type: 'rect', qpKind: 'frame', qpId: 'f1', qpFrameName: '' })],
      false,
      ['Color', 'Weight', 'Style', 'Plotchiness', 'Frame name', 'Slide order', 'Opacity', '1 selected'],
    ],
  ])('%s', (_name, tool, selection, compact, expected) => {
    mounted = mount(editor(fakeEngine(), tool, selection, compact));
    expect(labels()).toEqual(expected);
  });

  it('shows the style, not the selected element, and "varies" only across two different elements', async () => {
    const engine = fakeEngine({ stroke: '#ffffff' });
    mounted = mount(editor(engine, 'select', [rect('#ff0000')]));
    const colorRow = () => q('.dropdown-row')!;
    expect(q<HTMLElement>('.stroke-swatch', colorRow())!.style.background).toBe('rgb(255, 255, 255)');
    expect(q('.varies-badge', colorRow())).toBeNull();
    mounted.rerender(editor(engine, 'select', [rect('#ff0000'), rect('#0000ff')]));
    expect(q('.varies-badge', colorRow())?.textContent).toBe('varies');

    await userEvent.click(q('button', colorRow())!);
    await userEvent.click(q('.color-picker button[title="#22c55e"]')!);
    expect(engine.calls).toContainEqual(['setStyle', { stroke: '#22c55e' }]);
    expect(q('.color-picker')).toBeNull();
  });

  it.each<[string, string, string, Partial<Style>]>([
    ['Weight', '3 px', '10 px', { strokeWidth: 10 }],
    ['Style', 'Solid', 'Dotted', { lineStyle: 'dotted' }],
  ])('the %s list lights %s, and a pick applies and closes it', async (row, lit, pick, expected) => {
    const engine = fakeEngine({ strokeWidth: 3, lineStyle: 'solid' });
    mounted = mount(editor(engine, 'select', [rect()]));
    const rowButton = Array.from(document.querySelectorAll<HTMLButtonElement>('.dropdown-row > button')).find((b) => b.textContent?.startsWith(row))!;
    await userEvent.click(rowButton);
    const pressed = Array.from(document.querySelectorAll('.dropdown-popover [aria-pressed="true"]')).map((b) => b.textContent);
    expect(pressed).toEqual([lit]);
    await userEvent.click(button(pick));
    expect(engine.calls.at(-1)).toEqual(['setStyle', expected]);
    expect(q('.dropdown-popover')).toBeNull();
  });

  it('two hatch fills of other kinds do not vary; a hatch and a colour do', () => {
    const pattern = (source: string) => ({ source, repeat: 'repeat' });
    mounted = mount(editor(fakeEngine(), 'select', [rect('#f00', { fill: pattern('a') }), rect('#f00', { fill: pattern('b') })]));
    const fillLabel = () => Array.from(document.querySelectorAll('.prop-label')).find((l) => l.firstChild?.textContent === 'Fill')!;
    expect(q('.varies-badge', fillLabel())).toBeNull();
    mounted.rerender(editor(fakeEngine(), 'select', [rect('#f00', { fill: pattern('a') }), rect('#f00', { fill: '#808080' })]));
    expect(q('.varies-badge', fillLabel())).not.toBeNull();
  });

  it('fill modes: Solid from none takes #808080, Hatch starts diagonal and then keeps its kind', async () => {
    const engine = fakeEngine({ fill: 'none', fillHatch: 'none' });
    mounted = mount(editor(engine, 'select', [rect()]));
    await userEvent.click(button('Solid'));
    expect(engine.calls.at(-1)).toEqual(['setStyle', { fill: '#808080', fillHatch: 'solid' }]);
    mounted.rerender(editor(engine, 'select', [rect()]));
    await userEvent.click(button('Hatch'));
    expect(engine.calls.at(-1)).toEqual(['setStyle', { fill: '#808080', fillHatch: 'diagonal' }]);
    mounted.rerender(editor(engine, 'select', [rect()]));
    await userEvent.click(button('Brick'));
    mounted.rerender(editor(engine, 'select', [rect()]));
    await userEvent.click(button('Hatch'));
    expect(engine.calls.at(-1)).toEqual(['setStyle', { fill: '#808080', fillHatch: 'brick' }]);
    await userEvent.click(button('✕ None'));
    expect(engine.calls.at(-1)).toEqual(['setStyle', { fill: 'none', fillHatch: 'none' }]);
  });

  it('"Round" after "Sharp" brings back the last radius above 0, or 14', async () => {
    const engine = fakeEngine({ cornerRadius: 0 });
    mounted = mount(editor(engine, 'select', [rect()]));
    await userEvent.click(button('▢ Round'));
    expect(engine.calls.at(-1)).toEqual(['setStyle', { cornerRadius: 14 }]);
    engine.style.cornerRadius = 30;
    mounted.rerender(editor(engine, 'select', [rect()]));
    await userEvent.click(button('□ Sharp'));
    mounted.rerender(editor(engine, 'select', [rect()]));
    await userEvent.click(button('▢ Round'));
    expect(engine.calls.at(-1)).toEqual(['setStyle', { cornerRadius: 30 }]);
  });

  it('the opacity field: cleared gives 0 at once, 150 gives 100', async () => {
    const engine = fakeEngine({ opacity: 0.5 });
    mounted = mount(editor(engine, 'select', [rect()]));
    const field = q<HTMLInputElement>('input[aria-label="Opacity value"]')!;
    await userEvent.clear(field);
    expect(engine.style.opacity).toBe(0);
    await userEvent.fill(field, '150');
    expect(engine.style.opacity).toBe(1);
  });

  it('typed opacity is shown at once and recorded once, on Enter or on leaving the field', async () => {
    const engine = fakeEngine({ opacity: 1 });
    mounted = mount(<LiveEditor engine={engine} selection={[rect()]} />);
    const field = q<HTMLInputElement>('input[aria-label="Opacity value"]')!;
    await userEvent.clear(field);
    await userEvent.type(field, '50');
    expect(engine.style.opacity).toBe(0.5);
    expect(engine.steps).toEqual([]);
    await userEvent.keyboard('{Enter}');
    expect(engine.steps.map((s) => s.opacity)).toEqual([0.5]);
    field.blur();
    expect(engine.steps.map((s) => s.opacity)).toEqual([0.5]);

    await userEvent.clear(field);
    await userEvent.type(field, '30');
    field.blur();
    expect(engine.steps.map((s) => s.opacity)).toEqual([0.5, 0.3]);

    // Undo pressed while typing takes back the typed value, not the step before it.
    await userEvent.clear(field);
    await userEvent.type(field, '8');
    await userEvent.keyboard('{Control>}z{/Control}');
    expect(engine.steps.map((s) => s.opacity)).toEqual([0.5, 0.3, 0.08]);
  });

  it('a value still being typed is recorded when the panel goes away', async () => {
    const engine = fakeEngine({ opacity: 1 });
    mounted = mount(<LiveEditor engine={engine} selection={[rect()]} />);
    await userEvent.clear(q<HTMLInputElement>('input[aria-label="Opacity value"]')!);
    await userEvent.type(q<HTMLInputElement>('input[aria-label="Opacity value"]')!, '7');
    expect(engine.steps).toEqual([]);
    mounted.unmount();
    mounted = null;
    expect(engine.steps.map((s) => s.opacity)).toEqual([0.07]);
  });

  it.each([
    ['Opacity', { opacity: 0.5 }, (e: ReturnType<typeof fakeEngine>) => e.steps.map((s) => s.opacity), [0.51, 0.52]],
    ['Corner radius', { cornerRadius: 10 }, (e: ReturnType<typeof fakeEngine>) => e.steps.map((s) => s.cornerRadius), [11, 12]],
  ] as const)('each key step of the %s slider is one step', async (label, style, recorded, expected) => {
    const engine = fakeEngine(style);
    mounted = mount(<LiveEditor engine={engine} selection={[rect()]} />);
    q<HTMLInputElement>(`input[aria-label="${label}"]`)!.focus();
    await userEvent.keyboard('{ArrowRight}{ArrowRight}');
    expect(recorded(engine)).toEqual(expected);
    expect(engine.previews).toBe(2);
  });

  it('arrow caps: the first arrow lights its own caps and the start glyphs are mirrored', async () => {
    const engine = fakeEngine({ arrowStartCap: 'none', arrowEndCap: 'closed' });
    mounted = mount(editor(engine, 'select', [el({ type: 'group', qpKind: 'arrow', qpArrow: { startCap: 'dot', endCap: 'open' } })]));
    const lit = Array.from(document.querySelectorAll<HTMLButtonElement>('button[aria-pressed="true"][title]')).map((b) => b.title);
    expect(lit).toEqual(expect.arrayContaining(['Dot', 'Open']));
    expect(lit).not.toContain('Closed');
    await userEvent.click(document.querySelectorAll<HTMLButtonElement>('button[title="Closed"]')[0]);
    expect(engine.calls.at(-1)).toEqual(['setArrowCap', 'start', 'closed']);
  });

  // Each end's row lights its own cap: from the first selected arrow, else from the style the arrow tool draws with.
  it.each<[string, ToolId, FabricObject[], Record<string, string>]>([
    ['the arrow tool with nothing selected', 'arrow', [], { Start: 'None', End: 'Closed' }],
    ['a selected arrow', 'select', [el({ type: 'group', qpKind: 'arrow', qpArrow: { startCap: 'dot', endCap: 'open' } })], { Start: 'Dot', End: 'Open' }],
  ])('arrow caps of %s: each row lights its own end', (_name, tool, selection, expected) => {
    mounted = mount(editor(fakeEngine({ arrowStartCap: 'none', arrowEndCap: 'closed' }), tool, selection));
    const lit: Record<string, string> = {};
    for (const row of document.querySelectorAll('.prop-row')) {
      const label = row.querySelector('.prop-label')?.firstChild?.textContent ?? '';
      if (label !== 'Start' && label !== 'End') continue;
      lit[label] = Array.from(row.querySelectorAll<HTMLButtonElement>('button[aria-pressed="true"]')).map((b) => b.title).join(',');
    }
    expect(lit).toEqual(expected);
  });

  it('frame rows: an empty name becomes "Frame"; "Move earlier" is disabled for the first frame', async () => {
    const engine = fakeEngine();
    mounted = mount(editor(engine, 'select', [el({ type: 'rect', qpKind: 'frame', qpId: 'f1', qpFrameName: 'Intro' })]));
    const name = q<HTMLInputElement>('input[aria-label="Frame name"]')!;
    expect(name.value).toBe('Intro');
    await userEvent.clear(name);
    await userEvent.keyboard('{Enter}');
    expect(engine.calls.at(-1)).toEqual(['setFrameName', 'Frame']);
    expect(button('Move earlier').disabled).toBe(true);
    expect(button('Move later').disabled).toBe(false);
    expect(document.body.textContent).toContain('1 / 3');
  });

  it('Escape with a popover open closes only the popover', async () => {
    const windowKeys: string[] = [];
    const rec = (e: KeyboardEvent) => windowKeys.push(e.key);
    window.addEventListener('keydown', rec);
    mounted = mount(editor(fakeEngine(), 'rect', [], true));
    await userEvent.click(q('.dropdown-row button')!);
    expect(q('.dropdown-popover')).not.toBeNull();
    await userEvent.keyboard('{Escape}');
    window.removeEventListener('keydown', rec);
    expect(q('.dropdown-popover')).toBeNull();
    expect(windowKeys).toEqual([]);
  });
});

describe('ColorPicker', () => {
  it.each<[string, string | null]>([
    ['ABC{Enter}', '#aabbcc'],
    ['  #12A4Ff  {Enter}', '#12a4ff'],
    ['#12345{Enter}', null],
    ['zzz{Enter}', null],
  ])('typing %j picks %s', async (keys, expected) => {
    const onPick = vi.fn();
    mounted = mount(<ColorPicker current="#000000" recent={[]} onPick={onPick} />);
    const field = q<HTMLInputElement>('input')!;
    await userEvent.type(field, keys);
    if (expected) {
      expect(onPick).toHaveBeenCalledTimes(1);
      expect(onPick).toHaveBeenCalledWith(expected);
      expect(field.value).toBe('');
    } else {
      expect(onPick).not.toHaveBeenCalled();
      expect(field.value).toBe(keys.replace('{Enter}', ''));
    }
    // Leaving the field after a pick picks nothing twice.
    field.blur();
    expect(onPick).toHaveBeenCalledTimes(expected ? 1 : 0);
  });

  it('lights every white swatch for #FFFFFF and shows at most five recent colours', () => {
    mounted = mount(
      <ColorPicker current="#FFFFFF" recent={['#111111', '#222222', '#333333', '#444444', '#555555', '#666666']} onPick={vi.fn()} />,
    );
    const lit = Array.from(document.querySelectorAll<HTMLButtonElement>('.swatch[aria-pressed="true"]')).map((b) => b.title);
    expect(lit).toEqual(['#ffffff', '#ffffff']);
    expect(document.body.textContent).toContain('RECENT');
    expect(document.querySelectorAll('.swatch').length).toBe(5 + 6 + 8);
  });

  it('no recent colours: no "RECENT" label', () => {
    mounted = mount(<ColorPicker current="#000000" recent={[]} onPick={vi.fn()} />);
    expect(document.body.textContent).not.toContain('RECENT');
  });
});

describe('ImagePanel', () => {
  const picture = () => el({ type: 'image', qpKind: 'image' });
  const widthField = () => q<HTMLInputElement>('input[title="Width"]')!;
  const heightField = () => q<HTMLInputElement>('input[title="Height"]')!;

  it.each<[string, 'w' | 'h', string, boolean, boolean, [number | undefined, number | undefined] | null]>([
    ['locked width', 'w', '300{Enter}', true, false, [300, 150]],
    ['locked width with Shift', 'w', '300{Shift>}{Enter}{/Shift}', true, false, [300, undefined]],
    ['locked height', 'h', '100{Enter}', true, false, [200, 100]],
    ['unlocked width', 'w', '300{Enter}', false, false, [300, undefined]],
    ['width 0', 'w', '0{Enter}', true, false, null],
    ['width 0.5', 'w', '0.5{Enter}', true, false, null],
    ['empty width', 'w', '{Enter}', true, false, null],
  ])('%s', async (_name, axis, keys, locked, _free, expected) => {
    const engine = fakeEngine({}, { w: 400, h: 200 });
    mounted = mount(editor(engine, 'select', [picture()]));
    expect([widthField().value, heightField().value]).toEqual(['400', '200']);
    if (!locked) await userEvent.click(button('Aspect locked'));
    const field = axis === 'w' ? widthField() : heightField();
    await userEvent.clear(field);
    await userEvent.type(field, keys);
    const sizeCalls = engine.calls.filter((c) => c[0] === 'setImageSize');
    expect(sizeCalls).toEqual(expected ? [['setImageSize', ...expected]] : []);
  });

  it('the size fields follow the picture after a change; flips and crops reach the engine', async () => {
    const engine = fakeEngine({}, { w: 400, h: 200 });
    mounted = mount(editor(engine, 'select', [picture()]));
    await userEvent.clear(widthField());
    await userEvent.type(widthField(), '300{Enter}');
    mounted.rerender(editor(engine, 'select', [picture()]));
    expect([widthField().value, heightField().value]).toEqual(['300', '150']);

    await userEvent.click(button('Flip horizontal'));
    expect(engine.calls.at(-1)).toEqual(['flipSelection', 'h']);
    await userEvent.click(button('Crop edges'));
    const top = q<HTMLInputElement>('input[aria-label="Crop top"]')!;
    top.focus();
    await userEvent.keyboard('{End}');
    expect(engine.calls.at(-1)).toEqual(['cropImage', { top: 0.45, right: 0, bottom: 0, left: 0 }]);
    expect(engine.steps.map((s) => s.crop)).toEqual([{ top: 0.45, right: 0, bottom: 0, left: 0 }]);
    await userEvent.click(button('Reset crop'));
    expect(engine.calls.at(-1)).toEqual(['cropImage', { top: 0, right: 0, bottom: 0, left: 0 }]);
  });
});

describe('floating hosts', () => {
  it('the panel shows with a selection, hugs the right edge level with it, and fades out', async () => {
    const engine = fakeEngine();
    const onClose = vi.fn();
    const panel = (selection: FabricObject[]) => (
      <PropertiesPanel engine={engine} tool="select" selection={selection} tick={0} onClose={onClose} recentColors={[]} />
    );
    mounted = mount(panel([]));
    expect(q('.properties-panel-float')).toBeNull();
    mounted.rerender(panel([rect()]));
    const float = q<HTMLElement>('.properties-panel-float')!;
    await expect.poll(() => float.classList.contains('visible')).toBe(true);
    // The entry slide is a transition; the resting place is the right edge less the margin.
    await expect.poll(() => float.getBoundingClientRect().right).toBe(innerWidth - 16);
    const box = float.getBoundingClientRect();
    expect(Math.abs(box.top + box.height / 2 - 350)).toBeLessThan(1.5);
    await userEvent.click(button('Close (Esc)'));
    expect(onClose).toHaveBeenCalledTimes(1);
    mounted.rerender(panel([]));
    await expect.poll(() => float.classList.contains('exiting')).toBe(true);
    await expect.poll(() => q('.properties-panel-float')).toBeNull();
  });

  it('the strip shows while active, the eraser included', async () => {
    const strip = (active: boolean) => (
      <ToolStrip engine={fakeEngine()} tool="eraser" active={active} tick={0} recentColors={[]} />
    );
    mounted = mount(strip(false));
    expect(q('.tool-strip')).toBeNull();
    mounted.rerender(strip(true));
    expect(q('.tool-strip')).not.toBeNull();
    expect(labels()).toEqual(['Color', 'Weight', 'Style', 'Plotchiness', 'Opacity']);
  });
});
