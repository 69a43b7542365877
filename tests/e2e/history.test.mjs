// Finding and taking back a correction in the real program, in headless Chromium: a result is
// corrected on the grade page, found in the change history by the student's name with its grade
// effect, taken back with "Rückgängig", and the grade page shows the old value again; taking back
// a change that was corrected again since asks first. The history, its confirmation, the student
// page and the grade page are captured at both window sizes in build/e2e/.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { testPaths, startWithSmallGradeBook, launchBrowser } from './program.mjs';

const { binary, shotDir } = testPaths();
mkdirSync(shotDir, { recursive: true });

function sql(database, statement) {
  return execFileSync('sqlite3', [database, statement]).toString().trim();
}

const { base, stop, database } = await startWithSmallGradeBook(binary);
let browser;
let page;
try {
  // A points test of 40 in which Mia has 25 points (grade 4 with the usual scale).
  sql(database, `
    INSERT INTO grades_gradecategory (name, weight, entry_type, is_active, class_group_id) VALUES ('Schularbeit', 1, 'points', 1, 1);
    INSERT INTO grades_assessment (title, date, term, weight, max_points, point_step, threshold_1_percent, threshold_2_percent,
      threshold_3_percent, threshold_4_percent, notes, class_group_id, category_id)
      VALUES ('Schularbeit 1', '2025-11-10', 1, 1, 40, 1, 90, 80, 65, 50, '', 1, 2);
    INSERT INTO grades_grade (points, participation_symbol, comment, is_excused, created_at, updated_at, assessment_id, student_id)
      VALUES (25, '', '', 0, '2025-11-11 08:00:00', '2025-11-11 08:00:00', 2, 1);`);
  const mia = sql(database, "SELECT id FROM grades_student WHERE first_name = 'Mia'");
  const gradePage = `${base}/leistungen/2/noten/`;

  browser = await launchBrowser();
  page = await browser.newPage({ viewport: { width: 1280, height: 860 } });

  // The correction: 25 → 26 points, saved as the teacher does it.
  await page.goto(gradePage);
  await page.fill(`input[name="${mia}-points"]`, '26');
  await Promise.all([page.waitForNavigation(), page.click('button:has-text("Noten speichern")')]);
  assert.equal(sql(database, `SELECT points FROM grades_grade WHERE student_id = ${mia} AND assessment_id = 2`), '26');

  // Found by the student's name, with its grade effect beside the raw values.
  await page.goto(`${base}/verlauf/`);
  await page.fill('input[name="suche"]', 'Muster');
  await Promise.all([page.waitForNavigation(), page.click('button:has-text("Filtern")')]);
  assert.match(page.url(), /suche=Muster/);
  const row = page.locator('.history-table tbody tr', { hasText: 'Punkte Muster Mia' }).first();
  assert.match(await row.textContent(), /25,00\s*26,00\s*Note 4 → 3/);
  for (const [width, height] of [[900, 600], [1280, 860]]) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: join(shotDir, `history-${width}.png`), fullPage: true });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the history is ${overflow} px wider than the window at ${width}`);
  }

  // Taken back: the old value is stored again, and the history leads back to the same search.
  await Promise.all([page.waitForNavigation(), row.locator('button:has-text("Rückgängig")').click()]);
  assert.match(page.url(), /\/verlauf\/\?suche=Muster$/);
  assert.match(await page.textContent('.messages'), /Änderung von „Schularbeit 1“ für Muster, Mia rückgängig gemacht\./);
  assert.equal(sql(database, `SELECT points FROM grades_grade WHERE student_id = ${mia} AND assessment_id = 2`), '25');

  // After another correction to 28, taking back the first one would overwrite it: the teacher
  // sees the current value and is asked first; cancelling changes nothing.
  await page.goto(gradePage);
  assert.equal(await page.inputValue(`input[name="${mia}-points"]`), '25');  // undone there too
  await page.fill(`input[name="${mia}-points"]`, '28');
  await Promise.all([page.waitForNavigation(), page.click('button:has-text("Noten speichern")')]);
  await page.goto(`${base}/verlauf/?suche=Muster`);
  const first = page.locator('.history-table tbody tr', { hasText: '25,00' }).last();
  assert.match(await first.textContent(), /25,00\s*26,00/);
  await Promise.all([page.waitForNavigation(), first.locator('button:has-text("Rückgängig")').click()]);
  assert.match(await page.textContent('.confirm-delete'), /danach noch einmal geändert/);
  assert.match(await page.textContent('.undo-conflicts tbody'), /Muster, Mia\s*Punkte 28,00\s*Punkte 25,00/);
  for (const [width, height] of [[900, 600], [1280, 860]]) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: join(shotDir, `history-confirm-${width}.png`), fullPage: true });
  }
  await Promise.all([page.waitForNavigation(), page.click('a:has-text("Abbrechen")')]);
  assert.match(page.url(), /\/verlauf\/\?suche=Muster$/);
  assert.equal(sql(database, `SELECT points FROM grades_grade WHERE student_id = ${mia} AND assessment_id = 2`), '28');

  // The grade page lists the undo as a change of its own, between the two corrections.
  await page.goto(gradePage);
  const lines = await page.locator('.history-block tbody tr').allTextContents();
  assert.match(lines[0], /Punkte Muster Mia\s*25,00\s*28,00\s*Note 4 → 3/);
  assert.match(lines[1], /Punkte Muster Mia\s*26,00\s*25,00\s*Note 3 → 4/);
  for (const [width, height] of [[900, 600], [1280, 860]]) {
    await page.setViewportSize({ width, height });
    await page.goto(gradePage);
    await page.screenshot({ path: join(shotDir, `grade-page-history-${width}.png`), fullPage: true });
    await page.goto(`${base}/schueler/${mia}/`);
    await page.screenshot({ path: join(shotDir, `student-history-${width}.png`), fullPage: true });
  }
  console.log('history: ok');
} catch (error) {
  if (page) await page.screenshot({ path: join(shotDir, 'history-failure.png'), fullPage: true });
  throw error;
} finally {
  if (browser) await browser.close();
  stop();
}
