// A failed draw: the browser's generator throws. The error dialog opens and
// nothing else changes: history, button, texts, picture; the next draw works.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite, waitUntil } from './harness.mjs';
import {
  readHistory, rollOnce, canvasDigest, startWatch, readWatch, focusPage, parseLine, FAILING_GENERATOR,
} from './page.mjs';

const suite = oracleSuite();

async function snapshot(page) {
  return {
    history: await page.locator('#history').inputValue(),
    announce: await page.locator('#announce').textContent(),
    question: await page.locator('#question').inputValue(),
    sound: await page.locator('#sound').textContent(),
    rollDisabled: await page.locator('#roll').evaluate((b) => b.getAttribute('aria-disabled') === 'true'),
    canvas: await canvasDigest(page),
  };
}

async function failOnce(page, how) {
  const before = await snapshot(page);
  await page.evaluate(() => { window.__failDraws = true; });
  await startWatch(page);
  if (how === 'click') await page.locator('#roll').click();
  else { await focusPage(page); await page.keyboard.press('Space'); }
  await waitUntil(page, () => document.getElementById('error').open, null, { timeout: 5000 });
  const dialog = await page.evaluate(() => {
    const d = document.getElementById('error');
    return { modal: d.matches(':modal'), text: document.getElementById('error-text').textContent.trim(), all: d.textContent };
  });
  assert.equal(dialog.modal, true, 'the error dialog is not modal');
  assert.ok(dialog.text.length > 10, `error text: ${JSON.stringify(dialog.text)}`);
  assert.doesNotMatch(dialog.text, /Windows/, 'the error text names Windows in a browser');
  assert.match(dialog.all, /Oracle/, 'the dialog has no title "Oracle"');
  assert.ok(await page.evaluate(() => window.__drawCalls) > 0, 'the page never asked the generator');
  await page.evaluate(() => { window.__failDraws = false; });
  // While the dialog is open nothing rolls, and after OK nothing has changed.
  await page.waitForTimeout(300);
  await page.locator('#error-ok').click();
  await waitUntil(page, () => !document.getElementById('error').open, null, { timeout: 5000 });
  await page.waitForTimeout(200);
  const { events } = await readWatch(page);
  assert.equal(events.length, 1, 'the roll button changed state after a failed draw');
  assert.deepEqual(await snapshot(page), before, `the page changed after a failed draw (${how})`);
  return dialog.text;
}

test('a failed draw shows the error dialog and changes nothing, waiting or showing a result', () =>
  suite.with({ initScripts: [FAILING_GENERATOR] }, async (page) => {
    await page.locator('#question').fill('Is the door locked?');
    const text = await failOnce(page, 'click');
    console.log(`error dialog: ${text}`);
    assert.deepEqual(await readHistory(page), []);
    // The user may simply roll again.
    const first = parseLine(await rollOnce(page));
    assert.equal(first.question, 'Is the door locked?');
    await failOnce(page, 'Space');
    await failOnce(page, 'click');
    assert.equal((await readHistory(page)).length, 1);
    await rollOnce(page);
    assert.equal((await readHistory(page)).length, 2);
  }));

test('genRandom32 reports a throwing or missing generator and fills the value otherwise', () =>
  suite.with({ initScripts: [FAILING_GENERATOR] }, async (page) => {
    const results = await page.evaluate(async () => {
      const { genRandom32 } = await import('./oracle.js');
      const out = {};
      const u32 = new Uint32Array(1);
      const seen = new Set();
      let ok = 0;
      for (let i = 0; i < 64; i++) { ok += genRandom32(u32) === 0 ? 1 : 0; seen.add(u32[0]); }
      out.ok = ok;
      out.distinct = seen.size;
      window.__failDraws = true;
      out.throwing = genRandom32(u32);
      window.__failDraws = false;
      const saved = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
      Object.defineProperty(globalThis, 'crypto', { value: undefined, configurable: true });
      try { out.missing = genRandom32(u32); } catch (e) { out.missing = `threw ${e}`; }
      Object.defineProperty(globalThis, 'crypto', saved);
      return out;
    });
    assert.equal(results.ok, 64);
    assert.ok(results.distinct > 60, `64 draws gave ${results.distinct} distinct values`);
    assert.notEqual(results.throwing, 0);
    assert.equal(typeof results.missing, 'number', String(results.missing));
    assert.notEqual(results.missing, 0);
  }));

// The dialog is modal: the page behind it takes no Space. On the dialog's OK
// button Space presses it; with the focus nowhere it does nothing.
test('while the error dialog is open Space rolls nothing behind it', () =>
  suite.with({ initScripts: [FAILING_GENERATOR] }, async (page) => {
    const cases = [
      ['on its OK button', async () => {}, false],
      ['with the focus nowhere', () => page.evaluate(() => document.activeElement.blur()), true],
    ];
    for (const [where, focus, staysOpen] of cases) {
      await page.evaluate(() => { window.__failDraws = true; });
      await page.locator('#roll').click();
      await waitUntil(page, () => document.getElementById('error').open, null, { timeout: 5000 });
      await page.evaluate(() => { window.__failDraws = false; });
      await focus();
      const draws = await page.evaluate(() => window.__drawCalls);
      await startWatch(page);
      await page.keyboard.press('Space');
      await page.waitForTimeout(300);
      const { events } = await readWatch(page);
      assert.equal(events.length, 1, `Space ${where}: a roll started behind the dialog`);
      assert.equal(await page.evaluate(() => window.__drawCalls), draws, `Space ${where}: a draw behind the dialog`);
      assert.equal(await page.evaluate(() => document.getElementById('error').open), staysOpen, `Space ${where}: the dialog`);
      if (staysOpen) await page.locator('#error-ok').click();
    }
    assert.deepEqual(await readHistory(page), []);
  }));
