import { createRoot } from 'react-dom/client';
import './ui/styles/index.css';
import { bridge } from './scenes/bridge';
import { App } from './ui/App';
import { ErrorBoundary } from './ui/ErrorBoundary';
import { applyStoredTheme, registerServiceWorker } from './ui/bootstrap';

applyStoredTheme();
// No StrictMode: its development double-mount would tear down the App's
// listeners around the one engine of the page.
createRoot(document.getElementById('root')!).render(<ErrorBoundary><App /></ErrorBoundary>);
registerServiceWorker(bridge.isDesktop());
