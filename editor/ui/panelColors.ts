// Colours of the floating panels, derived from the background so they read on it.
import { backgroundColors } from '../engine/core/tables';

export interface PanelColors { fill: string; border: string; text: string; }

const dark: PanelColors = { fill: 'rgb(36, 36, 38)', border: 'rgba(255,255,255,0.14)', text: '#f0f0f4' };

const clamp = (v: number): number => Math.min(255, Math.max(0, v));

export function panelColors(key: string): PanelColors {
  const hex = Object.hasOwn(backgroundColors, key)
    ? (backgroundColors as Record<string, string>)[key]
    : undefined;
  const m = hex ? /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(hex) : null;
  // A hand-edited key without a colour gets the panels of the default dark background.
  if (!m) return dark;
  const [r, g, b] = [m[1], m[2], m[3]].map((h) => parseInt(h, 16));
  const light = (299 * r + 587 * g + 114 * b) / 1000 > 140;
  const off = light ? -22 : 26;
  return {
    fill: `rgb(${clamp(r + off)}, ${clamp(g + off)}, ${clamp(b + off)})`,
    border: light ? 'rgba(0,0,0,0.18)' : 'rgba(255,255,255,0.14)',
    text: light ? '#1a1a1f' : '#f0f0f4',
  };
}

export function applyPanelColors(key: string, root: HTMLElement = document.documentElement): void {
  const c = panelColors(key);
  root.style.setProperty('--panel-fill', c.fill);
  root.style.setProperty('--panel-border', c.border);
  root.style.setProperty('--panel-text', c.text);
}
