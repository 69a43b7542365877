// The reports page in headless Chromium against the real program: a CSV and a PDF are
// downloaded through the page's links and checked by name and first bytes, and the page is
// captured at the window's smallest and usual sizes into build/e2e/ for a look.
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { testPaths, startWithSmallGradeBook, launchBrowser } from './program.mjs';

const { binary, shotDir } = testPaths();
mkdirSync(shotDir, { recursive: true });

const { base, stop } = await startWithSmallGradeBook(binary);
let browser;
let page;
try {
  browser = await launchBrowser();
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 860 } });
  page = await context.newPage();
  await page.goto(`${base}/reports/`);
  assert.equal(await page.textContent('h1'), 'Berichte & Export');
  await page.screenshot({ path: join(shotDir, 'reports-1280x860.png'), fullPage: true });

  // A download through the link named after the report and the format ("PDF", "CSV").
  async function download(report, format) {
    const link = page.getByRole('link', { name: `${report} als ${format}`, exact: true });
    const [file] = await Promise.all([page.waitForEvent('download'), link.click()]);
    return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
  }

  const csv = await download('Fachliste', 'CSV');
  assert.equal(csv.name, 'fachliste.csv');
  const text = csv.bytes.toString('utf8');
  assert.ok(text.startsWith('\uFEFFSchuljahr;Klasse;Fach;Aktives Halbjahr;Aktive Schüler;'), text.slice(0, 80));
  assert.match(text, /\r\n2025\/26;2A;Mathematik;1\. Halbjahr;2;Test \(Note, Gewicht 2\.00\);1\r\n$/);

  const pdf = await download('Zeugnisnotenliste', 'PDF');
  assert.equal(pdf.name, 'zeugnisnoten.pdf');
  assert.equal(pdf.bytes.subarray(0, 5).toString('latin1'), '%PDF-');
  assert.match(pdf.bytes.subarray(-6).toString('latin1'), /%%EOF\s*$/);

  // The chosen reports: one class and the first term, then its class list as PDF and as a
  // spreadsheet, named after the choice.
  await page.selectOption('select[name="klasse"]', { label: '2A' });
  await page.selectOption('select[name="halbjahr"]', { label: '1. Halbjahr' });
  await page.getByRole('button', { name: 'Auswählen' }).click();
  await page.waitForURL(/halbjahr=1/);
  assert.match(await page.textContent('.report-section .subtitle'), /Klasse 2A · alle Fächer · 1\. Halbjahr/);
  const chosenPdf = await download('Zeugnisnotenliste der Auswahl', 'PDF');
  assert.equal(chosenPdf.name, 'zeugnisnoten-2025-26-2A-1-Halbjahr.pdf');
  assert.equal(chosenPdf.bytes.subarray(0, 5).toString('latin1'), '%PDF-');
  const sheet = await download('Notenliste der Auswahl', 'XLSX');
  assert.equal(sheet.name, 'noten-2025-26-2A-1-Halbjahr.xlsx');
  assert.equal(sheet.bytes.subarray(0, 2).toString('latin1'), 'PK');
  await page.screenshot({ path: join(shotDir, 'reports-chosen-1280x860.png'), fullPage: true });

  await page.setViewportSize({ width: 900, height: 600 });
  await page.goto(`${base}/reports/`);
  await page.screenshot({ path: join(shotDir, 'reports-900x600.png') });
  // At the smallest window the table's links stay in view, none cut off at the right edge.
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
  assert.equal(overflow, false);
  console.log('reports page ok');
} catch (error) {
  if (page) await page.screenshot({ path: join(shotDir, 'reports-failure.png'), fullPage: true });
  throw error;
} finally {
  if (browser) await browser.close();
  stop();
}
