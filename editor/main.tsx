import { createRoot } from 'react-dom/client';
import './ui/styles/index.css';
import { App } from './ui/App';
import { applyStoredTheme, registerServiceWorker } from './ui/bootstrap';

// The desktop bridge may not be part of this build yet; without it the page is a web page.
const bridge = import.meta.glob<{ isDesktop?: () => boolean }>('./scenes/desktopBridge.ts', { eager: true });
const isDesktop = (): boolean => Object.values(bridge)[0]?.isDesktop?.() ?? false;

applyStoredTheme();
// No StrictMode: the App's mount effect creates the one engine of the page and
// must run exactly once.
createRoot(document.getElementById('root')!).render(<App />);
registerServiceWorker(isDesktop());
