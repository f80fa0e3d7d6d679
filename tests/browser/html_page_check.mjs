// Converts the fixture workbook with `wbr html`, opens the page in headless
// Chromium and checks the computed look of a few cells; leaves a screenshot
// in the output folder. Arguments: WBR FIXTURE_TOOL OUTPUT_DIR.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [wbr, fixtureTool, outDir] = process.argv.slice(2);
if (!wbr || !fixtureTool || !outDir) {
  console.error('usage: html_page_check.mjs WBR FIXTURE_TOOL OUTPUT_DIR');
  process.exit(2);
}

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {}
  }
  return null;
}

const executablePath = findChromium();
if (!executablePath) {
  console.log('skipped: chromium is not on PATH');
  process.exit(77);
}

mkdirSync(outDir, { recursive: true });
const workbook = path.join(outDir, 'browser_fixture.wb2');
const page = path.join(outDir, 'browser_fixture.html');
execFileSync(fixtureTool, [workbook], { stdio: 'inherit' });
execFileSync(wbr, ['html', workbook, '-o', page], { stdio: 'inherit' });

const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const userDataDir = mkdtempSync(path.join(tmpdir(), 'wbr-browser-'));

const failures = [];
function check(what, actual, expected) {
  const ok = typeof expected === 'function' ? expected(actual) : actual === expected;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}: ${JSON.stringify(actual)}`);
  if (!ok) failures.push(what);
}
const near = (target, slack = 2) => (value) => Math.abs(value - target) <= slack;

let context;
try {
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath, args, headless: true, chromiumSandbox: true,
    viewport: { width: 800, height: 400 },
  });
  const tab = context.pages()[0] ?? await context.newPage();
  await tab.goto(pathToFileURL(page).href);
  const look = await tab.evaluate(() => {
    const cell = (ref) => document.querySelector(`td[data-ref="${ref}"]`);
    const style = (ref) => getComputedStyle(cell(ref));
    const box = (element) => element.getBoundingClientRect();
    const textBox = (element) => {
      const range = document.createRange();
      range.selectNodeContents(element);
      return range.getBoundingClientRect();
    };
    const headerB = [...document.querySelectorAll('thead th')].find((th) => th.textContent === 'B');
    return {
      boldWeight: style('A1').fontWeight,
      fill: style('A2').backgroundColor,
      borderStyle: style('A3').borderBottomStyle,
      borderWidth: style('A3').borderBottomWidth,
      borderColor: style('A3').borderBottomColor,
      numberText: cell('C1').textContent,
      numberAlign: style('C1').textAlign,
      numberGap: box(cell('C1')).right - textBox(cell('C1')).right,
      hiddenDisplay: style('B1').display,
      hiddenHeaderDisplay: headerB ? getComputedStyle(headerB).display : 'missing',
      columnAWidth: box(cell('A1')).width,
      gapAfterA: box(cell('C1')).left - box(cell('A1')).right,
      tallRowHeight: box(cell('A4').parentElement).height,
      header: document.querySelector('.page-header')?.textContent,
      spill: Object.fromEntries(['C5', 'F6', 'C7'].map((ref) => {
        const td = cell(ref);
        const shown = td.querySelector('div') ?? td;
        const text = textBox(td);
        return [ref, {
          text: td.textContent,
          hasSpill: td.querySelector('div') !== null,
          cellLeft: box(td).left, cellRight: box(td).right,
          textLeft: text.left, textRight: text.right,
          cut: shown.scrollWidth > shown.clientWidth,
        }];
      })),
      tableRight: box(cell('F6').closest('table')).right,
      sentence: (() => {
        const td = document.querySelector('#sheet-2 td[data-ref="A1"]');
        const shown = td.querySelector('div') ?? td;
        return {
          text: td.textContent,
          cut: shown.scrollWidth > shown.clientWidth,
          textRight: textBox(td).right,
          tableRight: box(td.closest('table')).right,
          columns: td.closest('table').querySelectorAll('thead th').length - 1,
        };
      })(),
    };
  });
  check('bold label weight', Number(look.boldWeight), (w) => w >= 700);
  check('fill colour', look.fill, 'rgb(255, 255, 0)');
  check('line below: style', look.borderStyle, 'solid');
  check('line below: width', look.borderWidth, '1px');
  check('line below: colour', look.borderColor, 'rgb(0, 0, 0)');
  check('number text', look.numberText, '1234.50');
  check('number alignment', look.numberAlign, 'right');
  check('number sits at the right edge', look.numberGap, (gap) => gap >= 0 && gap <= 4);
  check('hidden column cell', look.hiddenDisplay, 'none');
  check('hidden column heading', look.hiddenHeaderDisplay, 'none');
  check('column A is 100pt wide', look.columnAWidth, near(100 * 96 / 72));
  check('column C follows A', look.gapAfterA, near(0, 1));
  check('row 4 is 30pt high', look.tallRowHeight, near(30 * 96 / 72));
  check('page header', look.header, 'Browser check');
  const title = look.spill.C5;
  check('title spills right over empty cells', title.textRight - title.cellRight, (d) => d > 20);
  check('title starts at its own cell', title.textLeft - title.cellLeft, near(2, 2));
  check('title shows whole', title.cut, false);
  check('title stays inside the table', title.textRight, (r) => r <= look.tableRight);
  const note = look.spill.F6;
  check('right-aligned label spills left', note.cellLeft - note.textLeft, (d) => d > 20);
  check('right-aligned label ends at its cell', note.cellRight - note.textRight, near(2, 2));
  check('right-aligned label shows whole', note.cut, false);
  check('a label before a full cell does not spill', look.spill.C7.hasSpill, false);
  const sentence = look.sentence;
  check('the sentence is all there',
    sentence.text, 'This is an example sentence that runs on over the empty columns.');
  check('the sentence shows whole', sentence.cut, false);
  check('the grid runs on as far as the sentence', sentence.tableRight - sentence.textRight,
    (d) => d >= 0);
  check('the grid has columns past A for it', sentence.columns, (n) => n > 1);
  await tab.screenshot({ path: path.join(outDir, 'browser_fixture.png'), fullPage: true });
} finally {
  await context?.close();
  rmSync(userDataDir, { recursive: true, force: true });
}

if (failures.length) {
  console.error(`${failures.length} check(s) failed: ${failures.join(', ')}`);
  process.exit(1);
}
console.log('all checks passed');
