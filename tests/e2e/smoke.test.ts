import { expect, test } from '@playwright/test';

test('the entry page loads', async ({ page }) => {
  await page.goto('/');
  await expect(page).toHaveTitle('Quarn Plotch — Vantrel Labs');
});
