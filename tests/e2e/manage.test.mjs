// Deleting and starting anew in the real program, in headless Chromium: a student is deleted
// through the confirmation page, which names what goes with it, and the school year is rolled
// over into the next one, whose dashboard then opens. On failure a screenshot goes to build/e2e/.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { testPaths, startWithSmallGradeBook, launchBrowser } from './program.mjs';

const { binary, shotDir } = testPaths();

function sql(database, statement) {
  return execFileSync('sqlite3', [database, statement]).toString().trim();
}

const { dataDir, base, stop, database } = await startWithSmallGradeBook(binary);
let browser;
let page;
try {
  const mia = sql(database, "SELECT id FROM grades_student WHERE first_name = 'Mia'");

  browser = await launchBrowser();
  page = await browser.newPage({ viewport: { width: 900, height: 600 } });

  // The confirmation page says what goes; the way back is a plain link, the delete button stands out.
  await page.goto(`${base}/schueler/${mia}/loeschen/`);
  assert.equal(await page.textContent('h1'), 'Mia Muster löschen');
  const consequences = await page.$$eval('.consequences li', (items) => items.map((i) => i.textContent));
  assert.deepEqual(consequences, ['1 Note', '0 Abschlussnoten', '0 Beobachtungen']);
  const deleteColour = await page.$eval('button.button-delete', (b) => getComputedStyle(b).backgroundColor);
  const backColour = await page.$eval('.confirm-delete a.button', (a) => getComputedStyle(a).backgroundColor);
  assert.notEqual(deleteColour, backColour);
  await Promise.all([page.waitForNavigation(), page.click('button:has-text("Endgültig löschen")')]);
  assert.match(page.url(), /\/klassen\/1\/$/);
  assert.match(await page.textContent('.messages'), /„Muster, Mia“ wurde gelöscht\./);
  assert.equal(sql(database, 'SELECT COUNT(*) FROM grades_student'), '1');
  assert.equal(sql(database, 'SELECT COUNT(*) FROM grades_grade'), '0');
  assert.ok(readdirSync(join(dataDir, 'backups')).some((name) => name.startsWith('vor-loeschen-student-')));

  // The rollover suggests the next year; taking everything along opens the new year's dashboard.
  await page.goto(`${base}/schuljahre/wechsel/`);
  assert.equal(await page.inputValue('input[name=year_name]'), '2026/27');
  assert.equal(await page.inputValue('input[name=name_1]'), '3A');
  await Promise.all([page.waitForNavigation(), page.click('button:has-text("Neues Schuljahr anlegen")')]);
  assert.equal(page.url(), `${base}/`);
  assert.match(await page.textContent('.messages'),
    /Schuljahr 2026\/27 wurde angelegt: 1 Klassen, 1 Schüler übernommen\./);
  assert.match(await page.textContent('main'), /2026\/27/);
  assert.equal(sql(database, "SELECT is_active FROM grades_schoolyear WHERE name = '2026/27'"), '1');
  assert.equal(sql(database, "SELECT COUNT(*) FROM grades_schoolclass WHERE name = '3A'"), '1');
  console.log('manage pages ok');
} catch (error) {
  if (page) {
    mkdirSync(shotDir, { recursive: true });
    await page.screenshot({ path: join(shotDir, 'manage-failure.png'), fullPage: true });
  }
  throw error;
} finally {
  if (browser) await browser.close();
  stop();
}
