// Entering results from the keyboard in headless Chromium against the real program: a column of
// 25 points typed with Enter and ↓ and saved with Ctrl+Enter, arrow keys that never change a
// value, grades shown while typing, a pasted column, the warning before leaving unsaved entries,
// a result changed from a second browser meanwhile, participation symbols typed, and the final
// grades filled with their proposals. Each page is captured at both window sizes into
// build/e2e/ for a look.
import { mkdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { testPaths, startProgram, launchBrowser } from './program.mjs';

const { binary, shotDir } = testPaths();
mkdirSync(shotDir, { recursive: true });

const FIRST_NAMES = ['Anna', 'Ben', 'Clara', 'David', 'Emma', 'Felix', 'Greta', 'Hanna', 'Ida', 'Jonas',
  'Kai', 'Lena', 'Max', 'Nora', 'Otto', 'Paul', 'Rosa', 'Sara', 'Tim', 'Uwe', 'Vera', 'Wim', 'Xaver',
  'Yara', 'Zoe'];

// A class of 25 with a points assessment (24 points at most), a participation assessment and the
// students of the class, straight into the database file.
function addClassOf25(database) {
  const students = FIRST_NAMES.map((first, index) =>
    `('${first}', 'Schüler${String(index + 1).padStart(2, '0')}', '', '', '', '', 1, 1)`).join(', ');
  execFileSync('sqlite3', [database, `
    INSERT INTO grades_schoolyear (name, starts_on, ends_on, is_active) VALUES ('2025/26', '2025-09-01', '2026-07-03', 1);
    INSERT INTO grades_schoolclass (name, notes, school_year_id) VALUES ('3B', '', 1);
    INSERT INTO grades_classgroup (name, subject, active_term, notes, school_class_id, school_year_id) VALUES ('3B', 'Mathematik', 1, '', 1, 1);
    INSERT INTO grades_student (first_name, last_name, external_id, email, photo, notes, is_active, school_class_id) VALUES ${students};
    INSERT INTO grades_gradecategory (name, weight, entry_type, is_active, class_group_id) VALUES ('Schularbeit', 2, 'points', 1, 1), ('Mitarbeit', 1, 'participation', 1, 1);
    INSERT INTO grades_assessment (title, date, term, weight, max_points, point_step, threshold_1_percent, threshold_2_percent,
      threshold_3_percent, threshold_4_percent, notes, class_group_id, category_id)
      VALUES ('1. Schularbeit', '2025-11-20', 1, 1, 24, 0.5, 90, 80, 65, 50, '', 1, 1),
             ('Mitarbeit Oktober', '2025-10-30', 1, 1, NULL, 1, 90, 80, 65, 50, '', 1, 2);`]);
}

const { base, dataDir, stop } = await startProgram(binary);
addClassOf25(join(dataDir, 'pennrix.sqlite3'));
let browser;
let page;

async function shoot(name) {
  for (const [width, height] of [[1280, 860], [900, 600]]) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: join(shotDir, `${name}-${width}x${height}.png`) });
    const wide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(wide <= 0, `${name} is ${wide} px wider than the window at ${width} px`);
  }
  await page.setViewportSize({ width: 1280, height: 860 });
}

const values = (selector) => page.$$eval(selector, (fields) => fields.map((field) => field.value));
const focusedName = () => page.evaluate(() => document.activeElement && document.activeElement.name);

try {
  browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 900, height: 600 } });
  page = await context.newPage();
  const gradePage = `${base}/leistungen/1/noten/`;

  // The page opens in its entry with the first empty field focused and in view above the bar.
  await page.goto(gradePage);
  assert.equal(await focusedName(), '1-points');
  // The focused field lies inside the window, above the sticky save bar and below the header row.
  const hidden = () => page.evaluate(() => {
    const field = document.activeElement.getBoundingClientRect();
    const bar = document.querySelector('.sticky-actions').getBoundingClientRect();
    const head = document.activeElement.closest('table').querySelector('thead').getBoundingClientRect();
    return field.bottom > bar.top || field.top < head.bottom || field.top < 0;
  });
  assert.equal(await hidden(), false);
  assert.equal(await page.textContent('[data-filled]'), '0 von 25 eingetragen');

  // 25 points: digits, then Enter or ↓ to the next student (24 keys), Ctrl+Enter saves (1 key).
  const typed = FIRST_NAMES.map((_, index) => String(4 + (index % 20)) + (index % 4 === 1 ? ',5' : ''));
  let keys = 0;
  for (let index = 0; index < typed.length; index += 1) {
    await page.keyboard.type(typed[index]);
    if (index < typed.length - 1) {
      await page.keyboard.press(index % 2 ? 'ArrowDown' : 'Enter');
      keys += 1;
      assert.equal(await hidden(), false, `row ${index + 2} hidden`);
    }
  }
  assert.deepEqual(await values('input.cell-points'), typed);
  // While typing: the grade the points give, and what is not saved yet.
  const first = page.locator('tr.grade-row').first();
  assert.equal(await first.locator('[data-generated]').textContent(), '5');
  assert.equal((await page.locator('tr.grade-row').nth(19).locator('[data-generated]').textContent()), '1');
  assert.equal(await page.textContent('[data-filled]'), '25 von 25 eingetragen');
  assert.equal(await page.textContent('[data-unsaved]'), '25 ungespeicherte Änderungen');
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Control+Enter')]);
  keys += 1;
  assert.ok(keys <= 30, `${keys} keys beyond the digits`);
  assert.match(await page.textContent('.message-success'), /25 Ergebnisse gespeichert, davon 25 geändert\./);
  // The workspace the save leads to marks the changed cells, once, and repeats the message
  // beside the entry it opens at.
  assert.equal(await page.locator('.cell-points.just-saved').count(), 25);
  assert.equal(await page.textContent('.entry-saved'), '25 Ergebnisse gespeichert, davon 25 geändert.');
  await shoot('workspace-saved');
  await page.reload();
  assert.equal(await page.locator('.just-saved').count(), 0);

  // Back on the grade page the points read with a comma; ↓ in a field or a grade choice moves
  // and never changes what it holds.
  await page.goto(gradePage);
  assert.deepEqual(await values('input.cell-points'), typed);
  await page.focus('#id_1-value');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focusedName(), '3-value');
  assert.deepEqual(await values('select.cell-value'), Array(25).fill(''));
  // → at the end of the points goes to the grade choice of the same row, ← back.
  await page.focus('#id_1-points');
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowRight');
  assert.equal(await focusedName(), '1-value');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await focusedName(), '1-points');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await values('input.cell-points'), typed);

  // Too many points: a German message beside the row, the row marked; Esc takes it back.
  await page.keyboard.type('25');
  assert.equal(await focusedName(), '2-points');
  const row = page.locator('tr.grade-row').nth(1);
  assert.match(await row.locator('[data-row-message]').textContent(), /höchstens 24 möglich/);
  assert.ok((await row.getAttribute('class')).includes('has-error'));
  await page.keyboard.press('Escape');
  assert.equal(await page.inputValue('#id_2-points'), typed[1]);
  assert.equal(await row.locator('[data-row-message]').textContent(), '');

  // A column pasted from a spreadsheet fills the next students and saves nothing by itself.
  await page.focus('#id_1-points');
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '10\n12,5\nx\n16\n');
    document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  assert.deepEqual((await values('input.cell-points')).slice(0, 5), ['10', '12,5', 'x', '16', typed[4]]);
  assert.match(await page.locator('tr.grade-row').nth(2).locator('[data-row-message]').textContent(), /Keine Zahl/);
  await shoot('grade-page-points');

  // Leaving with unsaved entries asks first; staying keeps them.
  page.once('dialog', (dialog) => {
    assert.equal(dialog.type(), 'beforeunload');
    dialog.dismiss();
  });
  await page.click('text=← Zurück zur Klasse');
  await page.waitForTimeout(200);
  assert.equal(page.url(), gradePage);
  assert.equal(await page.inputValue('#id_1-points'), '10');

  // A second browser changes Anna's result meanwhile: saving here does not overwrite it but
  // shows both values, and the other rows are saved.
  const other = await (await browser.newContext()).newPage();
  await other.goto(gradePage);
  await other.fill('#id_1-points', '7');
  await Promise.all([other.waitForNavigation(), other.click('button:has-text("Noten speichern")')]);
  await page.fill('#id_3-points', '9');
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Control+Enter')]);
  assert.match(await page.locator('tr.grade-row').first().locator('[data-row-message]').textContent(),
    /inzwischen geändert: 4 Punkte → 7 Punkte/);
  // The row that came back holds what was typed, not what is stored: it counts as unsaved.
  assert.equal(await page.textContent('[data-unsaved]'), '1 ungespeicherte Änderung');
  assert.equal(await page.inputValue('#id_1-points'), '10');
  await other.goto(gradePage);
  assert.equal(await other.inputValue('#id_1-points'), '7');
  assert.equal(await other.inputValue('#id_2-points'), '12,5');
  await other.close();

  // Participation: "+" then "~" is "+~"; "-" alone is "-"; ↓ goes to the next student unchanged.
  await page.goto(`${base}/leistungen/2/noten/`);
  await page.keyboard.type('+~');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.type('-');
  await page.keyboard.press('ArrowDown');
  const symbols = await page.$$eval('.cell-symbol', (cells) => cells.slice(0, 3).map((cell) =>
    cell.querySelector('input:checked').value));
  assert.deepEqual(symbols, ['+~', '-', '']);
  assert.equal(await page.locator('tr.grade-row').first().locator('[data-generated]').textContent(), '2');
  await shoot('grade-page-participation');
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Control+Enter')]);

  // The workspace opens the assessment at its entry, the first empty field focused.
  await page.goto(`${base}/klassen/1/?fach=1&bereich=leistungen&leistung=2`);
  assert.equal(await focusedName(), '3-participation_symbol');
  await shoot('workspace-entry');

  // Final grades: proposals fill only the empty choices; a differing choice is marked.
  await page.goto(`${base}/klassen/1/?fach=1&bereich=abschlussnoten`);
  await page.selectOption('#id_midyear_grade_1', '1');
  await page.click('text=Leere Noten mit Vorschlag füllen');
  const midyear = await values('select[name^=midyear_grade_]');
  const proposals = await page.$$eval('select[name^=midyear_grade_]', (fields) => fields.map((f) => f.dataset.proposal));
  assert.equal(midyear[0], '1');
  assert.deepEqual(midyear.slice(1), proposals.slice(1));
  assert.notEqual(proposals[0], '1');
  assert.ok(await page.locator('.cell-midyear').first().evaluate((cell) => cell.classList.contains('differs')));
  await shoot('workspace-final-grades');
  await Promise.all([page.waitForNavigation(), page.click('button:has-text("Abschlussnoten speichern")')]);
  assert.match(await page.textContent('.message-success'), /Abschlussnoten von 25 Schülern gespeichert, davon 25 geändert\./);

  await page.goto(`${base}/klassen/1/?fach=1&bereich=matrix`);
  await shoot('workspace-matrix');
  console.log('grade entry ok');
} catch (error) {
  if (page) await page.screenshot({ path: join(shotDir, 'grade-entry-failure.png'), fullPage: true });
  throw error;
} finally {
  if (browser) await browser.close();
  stop();
}
