// Where Space rolls and where it does not, held Space, a roll in progress
// ignoring further requests, the Tab order, Enter and Ctrl+A.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite, waitUntil } from './harness.mjs';
import {
  startWatch, readWatch, readHistory, expectLine, waitRollDone, waitRollStarted, focusPage, activeId,
  rollDisabled,
} from './page.mjs';
import { SOUND_OFF, SOUND_ON } from './oracle-texts.mjs';
import { keyboardChecks } from './keys.mjs';

const suite = oracleSuite();

// Long enough for a roll to have started had the key asked for one: a roll
// starts within the key's own task.
const SETTLE_MS = 300;

async function expectNoRoll(page, what) {
  await page.waitForTimeout(SETTLE_MS);
  const { events } = await readWatch(page);
  assert.equal(events.length, 1, `${what}: something rolled`);
  assert.equal(await rollDisabled(page), false, `${what}: the roll button is disabled`);
}

// Presses `key` with the focus set up by `focus`, and expects one roll.
async function expectOneRoll(page, focus, key) {
  const before = (await readHistory(page)).length;
  await focus(page);
  await startWatch(page);
  await page.keyboard.press(key);
  await waitRollStarted(page);
  await waitRollDone(page, before + 1);
  await page.waitForTimeout(SETTLE_MS);
  const { rolls } = await readWatch(page);
  assert.equal(rolls.length, 1, `${key}: ${rolls.length} rolls`);
  return rolls[0];
}

const focusOn = (id) => async (page) => {
  await page.locator(id).focus();
  assert.equal(await activeId(page), id.slice(1));
};

test('Space in the question box types a space and does not roll', () =>
  suite.with({}, async (page) => {
    await page.locator('#question').focus();
    await startWatch(page);
    await page.keyboard.type('a b');
    await page.keyboard.press('Space');
    assert.equal(await page.locator('#question').inputValue(), 'a b ');
    await expectNoRoll(page, 'typing in the question box');
  }));

test('Space on the sound button toggles the sound and does not roll', () =>
  suite.with({}, async (page) => {
    await page.locator('#sound').focus();
    await startWatch(page);
    for (const caption of [SOUND_ON, SOUND_OFF, SOUND_ON]) {
      await page.keyboard.press('Space');
      assert.equal((await page.locator('#sound').textContent()).trim(), caption);
      assert.equal(await activeId(page), 'sound');
    }
    await expectNoRoll(page, 'Space on the sound button');
    // A click toggles it the same way.
    await page.locator('#sound').click();
    assert.equal((await page.locator('#sound').textContent()).trim(), SOUND_OFF);
    await expectNoRoll(page, 'a click on the sound button');
  }));

test('Space and its Shift and Ctrl forms roll once wherever else the focus is', () =>
  suite.with({}, async (page) => {
    await page.locator('#question').fill('a b');
    const cases = [
      ['the roll button', focusOn('#roll'), 'Space'],
      ['nothing (after a roll from the roll button)', async () => {}, 'Space'],
      ['the page', focusPage, 'Space'],
      ['the history box', async (p) => { await p.locator('#history').click(); assert.equal(await activeId(p), 'history'); }, 'Space'],
      ['the page', focusPage, 'Shift+Space'],
      ['the page', focusPage, 'Control+Space'],
    ];
    for (const [where, focus, key] of cases) {
      const roll = await expectOneRoll(page, focus, key);
      expectLine(roll.top, 'a b');
      console.log(`${key} with the focus on ${where}: one roll of ${roll.ms.toFixed(0)} ms`);
    }
  }));

test('Alt+Space and Meta+Space do not roll, on the page or the focused roll button', () =>
  suite.with({}, async (page) => {
    // On the button the key-down is let through, so the button's own Space
    // press would click it on the key-up.
    for (const [where, focus] of [['the page', focusPage], ['the roll button', focusOn('#roll')]]) {
      for (const key of ['Alt+Space', 'Meta+Space']) {
        await focus(page);
        await startWatch(page);
        await page.keyboard.press(key);
        await expectNoRoll(page, `${key} on ${where}`);
      }
    }
  }));

test('held Space starts one roll at a time', () =>
  suite.with({}, async (page) => {
    await focusPage(page);
    await startWatch(page);
    // About 3 s of auto-repeated key-downs, one every 50 ms.
    const t0 = Date.now();
    await page.keyboard.down('Space');
    for (let i = 0; i < 60; i++) {
      await page.waitForTimeout(50);
      await page.keyboard.down('Space');
    }
    await page.keyboard.up('Space');
    const held = Date.now() - t0;
    await waitUntil(page, () => !(document.getElementById('roll').getAttribute('aria-disabled') === 'true'), null, { timeout: 10000 });
    // One at a time (the watch checks that no roll starts inside another),
    // and each repeat after a roll's end starts the next.
    const { rolls } = await readWatch(page);
    assert.ok(rolls.length >= 2 && rolls.length <= Math.ceil(held / 1000) + 1,
      `held Space gave ${rolls.length} rolls in ${held} ms`);
    console.log(`held Space: ${rolls.length} rolls of ${rolls.map((r) => r.ms.toFixed(0)).join(', ')} ms`);
  }));

test('a roll in progress ignores clicks and Space', () =>
  suite.with({}, async (page) => {
    await focusPage(page);
    await startWatch(page);
    const box = await page.locator('#roll').boundingBox();
    await page.locator('#roll').click();
    await waitRollStarted(page);
    // Requests in the first 700 ms of the 1260, so that none can come after the end.
    const t0 = Date.now();
    let requests = 0;
    while (Date.now() - t0 < 700) {
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await focusPage(page);
      await page.keyboard.press('Space');
      requests += 2;
    }
    assert.equal(await rollDisabled(page), true, 'the roll ended while the requests were made');
    await waitRollDone(page, 1);
    await page.waitForTimeout(SETTLE_MS);
    const { rolls } = await readWatch(page);
    assert.ok(requests >= 4, `only ${requests} requests during the roll`);
    assert.equal(rolls.length, 1, `${rolls.length} rolls from one click and ${requests} requests during it`);
    assert.equal((await readHistory(page)).length, 1);
  }));

test('Tab goes question, roll, sound, history and Shift+Tab back', () =>
  suite.with({}, async (page) => {
    await page.locator('#question').focus();
    // Watched from before the first key, and checked before where the keys went:
    // a roll that any of them started is seen, even one that ended before the last.
    await startWatch(page);
    const steps = [];
    for (const [key, want] of [['Tab', 'roll'], ['Tab', 'sound'], ['Tab', 'history'], ['Shift+Tab', 'sound'],
      ['Shift+Tab', 'roll'], ['Shift+Tab', 'question']]) {
      await page.keyboard.press(key);
      steps.push({ key, want, got: await activeId(page) });
    }
    // From the page itself, whichever way round, Tab lands on the four
    // controls and on nothing else of the page (the canvas, the live region).
    const visits = [];
    for (const key of ['Tab', 'Shift+Tab']) {
      await focusPage(page);
      const seen = [];
      for (let i = 0; i < 10; i++) {
        await page.keyboard.press(key);
        seen.push(await activeId(page));
      }
      visits.push({ key, seen });
    }
    await expectNoRoll(page, 'tabbing');
    for (const { key, want, got } of steps) assert.equal(got, want, `after ${key}`);
    const controls = ['question', 'roll', 'sound', 'history'];
    for (const { key, seen } of visits) {
      const stops = seen.filter((id) => id !== 'BODY');
      assert.ok(stops.every((id) => controls.includes(id)), `${key} visits ${seen}`);
      assert.deepEqual([...new Set(stops)].sort(), [...controls].sort(), `${key} visits ${seen}`);
    }
  }));

// The same checks as in Firefox and WebKit: Enter and Space on the roll
// button keep its focus, keys during a roll add nothing, Enter in the question
// box, Ctrl+A, the history box in the Tab order.
test('a keyboard player: the focus kept through a roll, Enter, Ctrl+A, the history box', () =>
  suite.with({}, async (page) => {
    const session = {
      press: (key, modifiers = []) => page.keyboard.press([...modifiers, key].join('+')),
      type: (text) => page.keyboard.type(text),
      click: (selector) => page.locator(selector).click(),
      evaluate: (fn, arg) => page.evaluate(fn, arg),
    };
    const rolls = await keyboardChecks(session, 'chromium');
    console.log(`chromium: the keyboard checks in ${rolls} rolls`);
  }));
