import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { playwright } from '@vitest/browser-playwright';
import { chromiumArgs, chromiumPath } from './scripts/chromium.ts';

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
    ],
  },
});
