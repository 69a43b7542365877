// Talking to parents in headless Chromium against the real program: the start page fills in the
// counts of students at risk, the parent view fits the smallest window and prints on A4 without buttons or forms, the student page's print layout
// hides them too, and a Frühwarnung letter is downloaded from its page and shows on the
// conference page. Screenshots of the pages at both window sizes go to build/e2e/ for a look.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { testPaths, startWithSmallGradeBook, launchBrowser } from './program.mjs';

const { binary, shotDir } = testPaths();
mkdirSync(shotDir, { recursive: true });

const { base, database, stop } = await startWithSmallGradeBook(binary);
let browser;
try {
  // Ben fails the test: a negative standing in Mathematik in the first term.
  execFileSync('sqlite3', [database, `
    INSERT INTO grades_grade (value, participation_symbol, comment, is_excused, created_at, updated_at, assessment_id, student_id)
      VALUES (5, '', '', 0, '2025-10-02 08:00:00', '2025-10-02 08:00:00', 1, 2);`]);
  browser = await launchBrowser();
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 900, height: 600 } });
  const page = await context.newPage();
  const widest = () => page.evaluate(() => document.documentElement.scrollWidth);

  // The start page fills in each class's counts of students at risk.
  await page.goto(`${base}/`);
  await page.waitForSelector('.class-risks .risk-negativ');
  assert.equal(await page.textContent('.class-risks'), 'Gefährdet: 1 negativ · 0 Grenzfall');

  for (const [name, path] of [['parent-view', '/schueler/1/elterngespraech/'], ['dashboard', '/'],
    ['early-warning', '/klassen/1/fruehwarnung/'], ['explanation', '/schueler/2/faecher/1/stand/?halbjahr=1']]) {
    for (const [width, height] of [[900, 600], [1280, 860]]) {
      await page.setViewportSize({ width, height });
      const response = await page.goto(`${base}${path}`);
      assert.equal(response.status(), 200, path);
      if (name === 'dashboard') await page.waitForSelector('.class-risks .risk-count');
      assert.ok(await widest() <= width, `${path} is wider than ${width} px`);
      await page.screenshot({ path: join(shotDir, `${name}-${width}x${height}.png`), fullPage: true });
    }
  }

  await page.goto(`${base}/schueler/1/elterngespraech/`);
  assert.equal(await page.locator('form, button, textarea').count(), 0);
  assert.match(await page.textContent('.parent-results'), /2 \(Gut\)/);
  await page.emulateMedia({ media: 'print' });
  const printed = await page.pdf({ format: 'A4', printBackground: true });
  writeFileSync(join(shotDir, 'parent-view.pdf'), printed);
  assert.equal(printed.subarray(0, 5).toString('latin1'), '%PDF-');
  assert.match(execFileSync('pdfinfo', [join(shotDir, 'parent-view.pdf')]).toString(), /Page size: +59[45].* \(A4\)/);

  // The student page prints without its buttons, forms, observations and change history.
  await page.goto(`${base}/schueler/1/`);
  for (const hidden of ['.student-actions', '.observation-form', '.student-observations', '.history-block'])
    assert.equal(await page.locator(hidden).isVisible(), false, hidden);
  await page.emulateMedia({ media: 'screen' });
  assert.equal(await page.locator('.student-actions').isVisible(), true);

  // A letter for Ben: downloaded as PDF, recorded, marked on the conference page.
  await page.goto(`${base}/klassen/1/fruehwarnung/`);
  assert.equal(await page.locator('input[name="brief"]').count(), 1);
  await page.fill('#id_meeting', 'Dienstag, 19.01.2027, 13:00 Uhr');
  const [letter] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'PDF erstellen und als Beobachtung vermerken' }).click(),
  ]);
  assert.equal(letter.suggestedFilename(), 'fruehwarnung-Berger-Mathematik.pdf');
  const bytes = readFileSync(await letter.path());
  assert.equal(bytes.subarray(0, 5).toString('latin1'), '%PDF-');
  await page.goto(`${base}/klassen/1/konferenz/`);
  assert.match(await page.textContent('.conference-table'), /Frühwarnung Mathematik \d\d\.\d\d\.\d{4}/);
  console.log('parent view, print layout and Frühwarnung letter: ok');
} finally {
  if (browser) await browser.close();
  stop();
}
