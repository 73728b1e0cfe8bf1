import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import './ui/styles/index.css';
import { bridge } from './scenes/bridge';
import { App } from './ui/App';
import { ErrorBoundary } from './ui/ErrorBoundary';
import { applyStoredTheme, registerServiceWorker } from './ui/bootstrap';

applyStoredTheme();
// No StrictMode: its development double-mount would tear down the App's
// listeners around the one engine of the page. The first render, its commit
// and the App's mount effect run here and now, before the browser paints or
// lays out the page in between: the engine exists when the script ends.
const root = createRoot(document.getElementById('root')!);
flushSync(() => root.render(<ErrorBoundary><App /></ErrorBoundary>));
registerServiceWorker(bridge.isDesktop());
