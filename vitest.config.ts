import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { playwright } from '@vitest/browser-playwright';
import { chromiumArgs, chromiumPath } from './scripts/chromium.ts';

const hiDpiSuites = [
  'editor/engine/render/viewport.browser.test.ts',
  'editor/engine/render/grid.browser.test.ts',
  'editor/ui/App.browser.test.tsx',
];

// Two layers: `unit` runs pure modules in node; `browser` runs anything that
// needs a real canvas (files named *.browser.test.ts[x]) in Debian's Chromium.
export default defineConfig({
  plugins: [react()],
  // Bundled before the first browser session opens: a fresh machine would otherwise
  // discover them mid-run and reload the page under the running tests.
  optimizeDeps: {
    include: ['fabric', 'roughjs', 'react', 'react-dom', 'react-dom/client', 'react/jsx-runtime',
      'react/jsx-dev-runtime', 'jspdf', 'pptxgenjs', 'fflate', 'nanoid', 'dxf-writer'],
  },
  test: {
    // Read from the root, not from a project: a busy or small machine may take long
    // to start Chromium and bundle the test files on a cold cache.
    browser: { connectTimeout: 300000 },
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          environment: 'node',
          testTimeout: 30000,
          include: ['editor/**/*.test.ts', 'scripts/**/*.test.ts'],
          exclude: ['editor/**/*.browser.test.ts', 'editor/**/*.browser.test.tsx', 'node_modules/**'],
        },
      },
      {
        extends: true,
        test: {
          name: 'browser',
          include: ['editor/**/*.browser.test.ts', 'editor/**/*.browser.test.tsx'],
          testTimeout: 60000,
          hookTimeout: 60000,
          browser: {
            enabled: true,
            headless: true,
            provider: playwright({ launchOptions: { executablePath: chromiumPath, args: chromiumArgs } }),
            instances: [{ browser: 'chromium', viewport: { width: 1280, height: 800 } }],
          },
        },
      },
      {
        // The suites whose pixels depend on the device pixel ratio, again on a display of
        // ratio 2: at ratio 1 a size or transform that leaves the ratio out reads the same.
        extends: true,
        test: {
          name: 'browser-ratio-2',
          include: hiDpiSuites,
          testTimeout: 60000,
          hookTimeout: 60000,
          browser: {
            enabled: true,
            headless: true,
            provider: playwright({
              launchOptions: { executablePath: chromiumPath, args: chromiumArgs },
              contextOptions: { deviceScaleFactor: 2 },
            }),
            instances: [{ browser: 'chromium', viewport: { width: 1280, height: 800 } }],
          },
        },
      },
    ],
  },
});
