// Keeps a render error from leaving a blank page. Storage is left alone: the
// scenes stay as they were, and a reload starts the editor again.
import { Component, type ReactNode } from 'react';

interface State { failed: boolean; }

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: unknown): void {
    console.error('[quarnplotch] the editor stopped on an error', error);
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="app-error" role="alert">
        <p>Something went wrong. Your scenes are still stored.</p>
        <button type="button" className="btn btn-primary" onClick={() => location.reload()}>Reload</button>
      </div>
    );
  }
}
