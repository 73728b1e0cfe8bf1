// Text of many lines put into a text being edited by one insertion (an input method's commit,
// dictation, an assistive tool): the text holds it exactly, once, and it is one undo step.
import { expect, test } from '@playwright/test';
import { openNewScene } from './support';

test('many lines inserted at once land whole, with the caret after them, as one change and one undo step', async ({ page }) => {
  await openNewScene(page);
  await page.locator('[data-tool="text"]').click();
  await page.mouse.click(500, 300);
  await page.waitForFunction(() => (window.__plotch!.engine.canvas.getActiveObject() as { isEditing?: boolean } | undefined)?.isEditing === true);
  await page.keyboard.type('Start ');
  const steps = await page.evaluate(() => {
    const e = window.__plotch!.engine;
    (window as unknown as { __changes: number }).__changes = 0;
    e.canvas.on('text:changed', () => (window as unknown as { __changes: number }).__changes++);
    return e.history.length;
  });
  // Line breaks of every kind the platforms send, and a line that is not plain ASCII.
  const lines = Array.from({ length: 300 }, (_, i) => (i === 7 ? 'naïve café ✓' : `line ${i} of the list`));
  const sent = lines.slice(0, 100).join('\n') + '\r\n' + lines.slice(100, 200).join('\r\n') + '\r' + lines.slice(200).join('\n');
  await page.keyboard.insertText(sent);
  await page.keyboard.type('!');
  const expected = `Start ${lines.join('\n')}!`;
  const after = await page.evaluate(() => {
    const t = window.__plotch!.engine.canvas.getActiveObject() as unknown as {
      text: string; selectionStart: number; selectionEnd: number; _text: string[]; hiddenTextarea: HTMLTextAreaElement; _textLines: unknown[];
    };
    return {
      text: t.text, area: t.hiddenTextarea.value, caret: [t.selectionStart, t.selectionEnd], graphemes: t._text.length,
      lines: t._textLines.length, changes: (window as unknown as { __changes: number }).__changes,
    };
  });
  expect(after.text).toBe(expected);
  expect(after.area).toBe(expected);
  expect(after.caret).toEqual([after.graphemes, after.graphemes]);
  expect(after.lines).toBe(300);
  // The insertion and the "!" typed after it: one change each.
  expect(after.changes).toBe(2);

  await page.keyboard.press('Escape');
  const done = await page.evaluate(() => {
    const e = window.__plotch!.engine;
    return { steps: e.history.length, texts: e.toSceneJSON().objects.map((o) => o.text) };
  });
  expect(done).toEqual({ steps: steps + 1, texts: [expected] });
  await page.keyboard.press('Control+z');
  await expect.poll(() => page.evaluate(() => window.__plotch!.engine.count())).toBe(0);
  await page.keyboard.press('Control+Shift+z');
  await expect.poll(() => page.evaluate(() => window.__plotch!.engine.toSceneJSON().objects.map((o) => o.text))).toEqual([expected]);
});
