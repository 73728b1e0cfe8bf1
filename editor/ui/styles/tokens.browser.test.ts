import { afterEach, describe, expect, it } from 'vitest';
import './index.css';

const token = (name: string) => getComputedStyle(document.documentElement).getPropertyValue(name).trim();

// The colour tokens that the light theme changes, dark then light.
const themed: [string, string, string][] = [
  ['--bg-base', '#0d0d10', '#f4f4ef'],
  ['--bg-surface', '#141418', '#fff'],
  ['--bg-surface-2', '#1b1b21', '#f0f0eb'],
  ['--bg-elevated', '#1f1f26', '#fff'],
  ['--bg-input', '#17171c', '#f3f3ee'],
  ['--bg-hover', '#25252e', '#e7e7e0'],
  ['--text-primary', '#f0f0f4', '#16161a'],
  ['--text-secondary', '#a8a8b3', '#54545f'],
  ['--text-tertiary', '#6b6b78', '#8a8a95'],
  ['--text-disabled', '#45454f', '#b7b7be'],
  ['--accent-subtle', '#8b5cf61f', '#8b5cf624'],
  ['--accent-border', '#8b5cf68c', '#8b5cf680'],
  ['--border', '#2a2a33', '#d9d9d2'],
  ['--border-subtle', '#202027', '#e7e7e0'],
  ['--border-strong', '#3a3a45', '#c4c4bc'],
];

const fixed = ['--accent', '--accent-hover', '--space-3', '--radius-lg', '--font-ui', '--font-mono', '--text-md', '--toolbar-h', '--t-med', '--ease'];

afterEach(() => document.documentElement.classList.remove('light'));

describe('design tokens', () => {
  it('switch exactly the colour tokens under html.light', () => {
    const before = Object.fromEntries(fixed.map((n) => [n, token(n)]));
    expect(themed.map(([n]) => token(n))).toEqual(themed.map(([, dark]) => dark));
    document.documentElement.classList.add('light');
    expect(themed.map(([n]) => token(n))).toEqual(themed.map(([, , light]) => light));
    expect(Object.fromEntries(fixed.map((n) => [n, token(n)]))).toEqual(before);
    expect(token('--font-ui')).toBe('"Inter", "Segoe UI", system-ui, -apple-system, sans-serif');
  });

  it('give the floating panels their fallbacks until the App sets the panel colours', () => {
    const panel = document.createElement('div');
    panel.className = 'properties-panel-float';
    document.body.append(panel);
    try {
      expect(getComputedStyle(panel).backgroundColor).toBe('rgb(24, 24, 30)');
      document.documentElement.style.setProperty('--panel-fill', 'rgb(36, 36, 38)');
      expect(getComputedStyle(panel).backgroundColor).toBe('rgb(36, 36, 38)');
    } finally {
      document.documentElement.style.removeProperty('--panel-fill');
      panel.remove();
    }
  });

  it('keep a disabled danger entry in the disabled colour', () => {
    const menu = document.createElement('div');
    menu.className = 'scene-menu';
    menu.innerHTML = '<button class="scene-menu-danger">Delete</button><button class="scene-menu-danger" disabled>Delete</button>';
    document.body.append(menu);
    try {
      const [enabled, disabled] = [...menu.querySelectorAll('button')].map((b) => getComputedStyle(b).color);
      expect(enabled).toBe('rgb(217, 67, 78)');
      expect(disabled).toBe('rgb(69, 69, 79)');
    } finally {
      menu.remove();
    }
  });
});

describe('buttons and sliders', () => {
  const disabledColour = 'rgb(69, 69, 79)';
  const surface2 = 'rgb(27, 27, 33)';
  const hosts: HTMLElement[] = [];
  afterEach(() => hosts.splice(0).forEach((h) => h.remove()));
  /** The computed style of the one element the markup makes, on the page. */
  const styleOf = (html: string) => {
    const host = document.createElement('div');
    host.innerHTML = html;
    document.body.append(host);
    hosts.push(host);
    return getComputedStyle(host.firstElementChild!);
  };

  it.each([
    ['primary', '<button class="btn btn-primary" disabled>Set Scale</button>', surface2],
    ['plain btn', '<button class="btn" disabled>Cancel</button>', surface2],
    ['tool button', '<button class="tool-btn" disabled>U</button>', 'rgba(0, 0, 0, 0)'],
    ['inline-coloured', '<button style="color: rgb(255, 0, 0)" disabled>Up</button>', 'rgba(0, 0, 0, 0)'],
  ])('show a disabled %s button in the disabled colour', (_, html, background) => {
    const b = styleOf(html);
    expect([b.color, b.backgroundColor, b.cursor]).toEqual([disabledColour, background, 'not-allowed']);
  });

  it('keep an enabled primary button on the accent', () => {
    const b = styleOf('<button class="btn btn-primary">Export</button>');
    expect([b.color, b.backgroundColor]).toEqual(['rgb(255, 255, 255)', 'rgb(139, 92, 246)']);
  });

  it('draw range sliders in the accent colour', () => {
    expect(styleOf('<input type="range">').accentColor).toBe('rgb(139, 92, 246)');
  });
});
