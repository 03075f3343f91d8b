// The history: a roll more than it holds keeps the latest lines newest first,
// each line with the question as it was typed or pasted for it, taken when its
// roll started; awkward questions stay text.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite, waitForFirstFrame } from './harness.mjs';
import { readHistory, expectLine, rollOnce, waitRollDone, waitRollStarted, parseLine } from './page.mjs';
import { QUESTION_LIMIT, UNSPOKEN } from './oracle-texts.mjs';
import { readCore } from './recorder.mjs';

const suite = oracleSuite();

// Numbered blocks, so a cut in the wrong place shows.
const blocks = (prefix, n) => Array.from({ length: n }, (_, i) => `${prefix}${String(i + 1).padStart(2, '0')}-678901`).join('');
const LONG240 = blocks('Q', 24);
const LONG300 = blocks('P', 30);

// How the question gets into the box (type: key by key; paste: inserted at
// once, as a paste is), what goes in, and what the box and the line must hold.
const QUESTIONS = [
  ['none', '', ''],
  ['type', 'Will the bridge hold?', 'Will the bridge hold?'],
  ['type', `${LONG240}XYZ`, LONG240],
  ['paste', LONG300, LONG300.slice(0, QUESTION_LIMIT)],
  ['type', '%s%n%x%ls%d%%', '%s%n%x%ls%d%%'],
  ['type', 'C:\\dir |   | 50\\% ', 'C:\\dir |   | 50\\% '],
  ['paste', 'a\tb', 'a\tb'],
  ['paste', 'x\u0001y\u001Bz\u007F', 'x\u0001y\u001Bz\u007F'],
  ['paste', '\u05DE\u05D4 \u05D4\u05EA\u05E9\u05D5\u05D1\u05D4?', '\u05DE\u05D4 \u05D4\u05EA\u05E9\u05D5\u05D1\u05D4?'],
  ['paste', '\u0647\u0644 \u0633\u0623\u0641\u0648\u0632\u061F', '\u0647\u0644 \u0633\u0623\u0641\u0648\u0632\u061F'],
  ['paste', 'Is \u05E9\u05DC\u05D5\u05DD 42 ok? \u202Eevil\u202C', 'Is \u05E9\u05DC\u05D5\u05DD 42 ok? \u202Eevil\u202C'],
  ['paste', '\uD83C\uDFB2 roll \uD834\uDD1E', '\uD83C\uDFB2 roll \uD834\uDD1E'],
  ['paste', '<img src=x onerror="window.__injected=1">', '<img src=x onerror="window.__injected=1">'],
  ['paste', '<b>&amp;</b> &lt;script&gt;', '<b>&amp;</b> &lt;script&gt;'],
  ['type', '   ', '   '],
];

async function ask(page, how, input) {
  const box = page.locator('#question');
  await box.fill('');
  await box.focus();
  if (how === 'type') await page.keyboard.type(input);
  if (how === 'paste') await page.keyboard.insertText(input);
}

test('a roll more than the history holds keeps the latest lines, newest first, each with its question as typed', () =>
  suite.with({}, async (page, { urls }) => {
    const { capacity } = await readCore(page);
    const elementsBefore = await page.evaluate(() => document.getElementsByTagName('*').length);
    // The worker's caching and the icon follow the load; after them the page
    // asks for nothing, however many rolls it makes.
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    let settled;
    do {
      settled = urls.length;
      await new Promise((r) => setTimeout(r, 500));
    } while (urls.length !== settled);
    const seen = [];
    const wrong = [];
    let n = 0;
    while (seen.length < capacity + 1) {
      const [how, input, expected] = QUESTIONS[n++ % QUESTIONS.length];
      await ask(page, how, input);
      assert.equal(await page.locator('#question').inputValue(), expected, `the box after ${how} ${JSON.stringify(input)}`);
      const top = await rollOnce(page);
      // Every question is tried before any mismatch fails the test.
      const { question } = parseLine(top);
      const want = expected === '' ? UNSPOKEN : expected;
      if (question !== want) wrong.push({ how, asked: want, line: top });
      // The box keeps its text for the next roll.
      assert.equal(await page.locator('#question').inputValue(), expected);
      seen.push(top);
      const lines = await readHistory(page);
      assert.deepEqual(lines, seen.slice(-capacity).reverse(), `history after roll ${seen.length}`);
    }
    assert.deepEqual(wrong, [], 'questions that did not reach their line as typed');
    const lines = await readHistory(page);
    assert.equal(lines.length, capacity);
    assert.equal(lines[capacity - 1], seen[1], 'the first roll did not drop off the bottom');
    // Questions that look like markup stayed text.
    const after = await page.evaluate(() => ({
      elements: document.getElementsByTagName('*').length,
      images: document.images.length + document.getElementsByTagName('b').length,
      injected: window.__injected,
    }));
    assert.deepEqual(after, { elements: elementsBefore, images: 0, injected: undefined });
    assert.deepEqual(urls.slice(settled), [], 'requests made while rolling');
  }));

test('the question is the one in the box when the roll starts', () =>
  suite.with({}, async (page) => {
    const box = page.locator('#question');
    await box.fill('before');
    await page.locator('#roll').click();
    await waitRollStarted(page);
    await box.focus();
    await page.keyboard.press('End');
    await page.keyboard.type(' after');
    assert.equal(await page.locator('#roll').evaluate((b) => b.getAttribute('aria-disabled') === 'true'), true, 'the roll ended before the typing did');
    await waitRollDone(page, 1);
    expectLine((await readHistory(page))[0], 'before');
    assert.equal(await box.inputValue(), 'before after');
    await page.locator('#roll').click();
    await waitRollDone(page, 2);
    const lines = await readHistory(page);
    expectLine(lines[0], 'before after');
    expectLine(lines[1], 'before');
  }));

test('a paste cut at the limit inside a character pair reaches the line as the box holds it', () =>
  suite.with({}, async (page) => {
    await ask(page, 'paste', `${LONG240.slice(0, 239)}\uD83C\uDFB2`);
    const value = await page.locator('#question').inputValue();
    assert.ok(value.length <= QUESTION_LIMIT && LONG240.startsWith(value.slice(0, 239)), JSON.stringify(value));
    const { question } = parseLine(await rollOnce(page));
    assert.equal(question, value);
  }));

// The tab's session is kept in its sessionStorage alone (web.session tests it
// through reloads, the back/forward cache and stored values that are no session).
test('kept for the tab only: after a reload the history is back, and no other storage holds a roll', () =>
  suite.with({}, async (page) => {
    await page.locator('#question').fill('Will it remember?');
    const line = await rollOnce(page);
    const stored = await page.evaluate(async () => ({
      local: localStorage.length,
      session: Object.keys(sessionStorage),
      cookie: document.cookie,
      databases: (await indexedDB.databases()).map((d) => d.name),
    }));
    assert.deepEqual(stored, { local: 0, session: ['kestrane-oracle-session'], cookie: '', databases: [] });
    await page.reload();
    await waitForFirstFrame(page);
    assert.deepEqual(await readHistory(page), [line]);
    assert.equal(await page.locator('#question').inputValue(), 'Will it remember?');
  }));

// A lone surrogate is no character: the box can hold one (a script put it
// there, or a paste cut it out of a pair), the line shows U+FFFD for it.
test('a lone surrogate in the question reaches its line as U+FFFD, and the roll goes on', () =>
  suite.with({}, async (page) => {
    // what, the box's UTF-16 code units, the question in the line
    const cases = [
      ['a high one at the end', [0x51, 0x3f, 0xd83c], 'Q?\uFFFD'],
      ['a low one inside', [0x61, 0xdfb2, 0x62], 'a\uFFFDb'],
      ['a pair beside lone ones', [0xd83c, 0xdfb2, 0xd83c, 0x78, 0xdc00], '\uD83C\uDFB2\uFFFDx\uFFFD'],
    ];
    for (const [what, units, line] of cases) {
      await page.evaluate((u) => { document.getElementById('question').value = String.fromCharCode(...u); }, units);
      const top = await rollOnce(page);
      assert.equal(parseLine(top).question, line, `${what}: ${JSON.stringify(top)}`);
    }
  }));
