// The two overlays the App draws itself: the start-up splash and the read-only banner.
import type { CSSProperties } from 'react';

export const SPLASH_FADE_MS = 360;

const splashStyle = (ready: boolean): CSSProperties => ({
  position: 'fixed', inset: 0, zIndex: 99999, background: '#0a0a0c', display: 'flex',
  alignItems: 'center', justifyContent: 'center', pointerEvents: 'none',
  opacity: ready ? 0 : 1, transition: `opacity ${SPLASH_FADE_MS}ms var(--ease)`,
});

const bannerStyle: CSSProperties = {
  position: 'fixed', left: '50%', transform: 'translateX(-50%)', top: 'calc(var(--toolbar-h) + 10px)',
  zIndex: 200, pointerEvents: 'none', background: 'var(--accent)', color: '#fff', fontSize: 'var(--text-sm)',
  padding: '5px 14px', borderRadius: 'var(--radius-pill)', boxShadow: '0 4px 12px #00000050',
};

/** Opaque until the engine exists, then fading; it never takes pointer input. */
export function SplashOverlay({ ready }: { ready: boolean }) {
  return (
    <div className="app-splash" style={splashStyle(ready)}>
      <img src="/splash.svg" alt="Quarn Plotch" style={{ width: '100%', height: '100%', objectFit: 'contain' }} />
    </div>
  );
}

export function ReadOnlyBanner() {
  return <div className="readonly-banner" style={bannerStyle}>Read-only — viewing a shared plotch</div>;
}
