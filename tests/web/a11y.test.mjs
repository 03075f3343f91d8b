// axe-core over the page as shipped, its content security policy included, in
// each state (waiting, rolling, showing a result, the error dialog open) on a
// phone and at the Windows program's client size; and the structure assistive
// technology navigates by: one main landmark holding the oracle, one level-one
// heading naming it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { oracleSuite, DEFAULT_VIEWPORT, waitUntil } from './harness.mjs';
import {
  startWatch, readWatch, readHistory, rollDisabled, waitRollStarted, waitRollDone,
  FAILING_GENERATOR, HOLDABLE_TICKS, parseLine,
} from './page.mjs';
import {
  TITLE, ROLL_CAPTION, SOUND_OFF, QUESTION_BOX_NAME, HISTORY_BOX_NAME, spokenResult,
} from './oracle-texts.mjs';

const suite = oracleSuite();

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const SIZES = [
  { name: 'phone 390 x 844', options: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
  { name: 'desktop 1004 x 701', options: { viewport: DEFAULT_VIEWPORT } },
];

// WCAG 2.2 A and AA, target sizes included (not among axe's defaults), and
// axe's best practices, which hold the landmark and heading rules.
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'];

// Rules that must have found something to check and passed, so that an empty
// list of violations is not an empty page's. With the modal dialog open axe
// leaves the inert page out, as assistive technology does.
const PAGE_RULES = [
  'document-title', 'html-has-lang', 'landmark-one-main', 'page-has-heading-one', 'region',
  'button-name', 'label', 'role-img-alt', 'aria-allowed-attr', 'color-contrast', 'target-size',
];
const DIALOG_RULES = ['region', 'button-name', 'color-contrast', 'heading-order', 'empty-heading'];

// Runs axe in the page. Evaluated through the DevTools protocol, its source
// needs no exception in the page's policy.
async function runAxe(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(AXE_SOURCE);
  return page.evaluate(async (tags) => {
    const started = performance.now();
    const r = await window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
    return {
      started,
      ended: performance.now(),
      passes: r.passes.map((p) => p.id),
      violations: r.violations.map((v) => ({
        id: v.id, impact: v.impact, help: v.help,
        nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary}`),
      })),
    };
  }, TAGS);
}

const STATES = [
  { name: 'waiting', rules: PAGE_RULES, run: (page) => runAxe(page) },
  {
    name: 'rolling',
    rules: PAGE_RULES,
    async run(page) {
      // The roll is held mid-way while axe runs, however long it takes.
      await page.evaluate(() => { window.__holdTicks = true; });
      await startWatch(page);
      await page.locator('#roll').click();
      await waitRollStarted(page);
      const result = await runAxe(page);
      const { events } = await readWatch(page);
      assert.equal(events.length, 2, 'the roll ended before axe had finished');
      assert.ok(events[1].disabled && events[1].t < result.started, 'axe started before the roll');
      assert.equal(await rollDisabled(page), true, 'no roll running after axe');
      assert.deepEqual(await readHistory(page), [], 'the roll finished while axe ran');
      await page.evaluate(() => { window.__holdTicks = false; });
      await waitRollDone(page, 1);
      return result;
    },
  },
  {
    name: 'result',
    rules: PAGE_RULES,
    async run(page) {
      const lines = await readHistory(page);
      assert.equal(lines.length, 1);
      // The live region says the result the history names, word for word, as the core words it.
      const { face } = parseLine(lines[0]);
      const said = await page.locator('#announce').textContent();
      assert.equal(said, spokenResult(face));
      assert.equal(said, await page.evaluate(async () => {
        const { readText, wasm } = await import('./core.js');
        return readText(wasm.oracle_spoken_answer(), -1);
      }), 'the live region does not say the core\'s words');
      return runAxe(page);
    },
  },
  {
    name: 'error dialog',
    rules: DIALOG_RULES,
    async run(page) {
      await page.evaluate(() => { window.__failDraws = true; });
      await page.locator('#roll').click();
      await waitUntil(page, () => document.getElementById('error').open, null, { timeout: 5000 });
      const result = await runAxe(page);
      await page.evaluate(() => { window.__failDraws = false; });
      await page.locator('#error-ok').click();
      return result;
    },
  },
];

for (const size of SIZES) {
  test(`axe finds no violation in any state, ${size.name}`, () =>
    suite.with({ ...size.options, initScripts: [FAILING_GENERATOR, HOLDABLE_TICKS] }, async (page) => {
      const found = [];
      for (const state of STATES) {
        const result = await state.run(page);
        for (const v of result.violations) found.push({ state: state.name, ...v });
        const missing = state.rules.filter((id) => !result.passes.includes(id));
        assert.deepEqual(missing, [], `rules that checked nothing or did not pass (${state.name})`);
        console.log(`${size.name}, ${state.name}: ${result.passes.length} rules passed, ` +
          `${result.violations.length} violations, axe ${(result.ended - result.started).toFixed(0)} ms`);
      }
      assert.deepEqual(found, [], 'axe violations');
    }));
}

// Checked here too, not only by axe: where the canvas fills the viewport (the
// desktop size) axe takes it for a modal and passes its one-main and
// level-one-heading rules whatever the page holds.
for (const size of SIZES) {
  test(`one main landmark holds the oracle, under a level-one heading that names it, ${size.name}`, () =>
    suite.with(size.options, async (page) => {
      const main = page.getByRole('main');
      assert.equal(await main.count(), 1, 'main landmarks');
      assert.equal(await page.getByRole('heading', { level: 1 }).count(), 1, 'level-one headings');
      assert.equal(await main.getByRole('heading', { level: 1, name: TITLE, exact: true }).count(), 1,
        'no level-one heading in the main landmark names the oracle');
      // The two boxes are named by the core, as the Windows program's unpainted labels are.
      const boxNames = await page.evaluate(async () => {
        const { readText, wasm } = await import('./core.js');
        return [readText(wasm.oracle_question_box_name(), -1), readText(wasm.oracle_history_box_name(), -1)];
      });
      assert.deepEqual(boxNames, [QUESTION_BOX_NAME, HISTORY_BOX_NAME], "the core's names of the boxes");
      const inMain = [
        ['img', "The oracle's twenty-sided die and its answer"],
        ['textbox', boxNames[0], 'question'],
        ['button', ROLL_CAPTION],
        ['button', SOUND_OFF],
        ['textbox', boxNames[1], 'history'],
        ['status', undefined],
      ];
      for (const [role, name, id] of inMain) {
        const options = name === undefined ? {} : { name, exact: true };
        const found = main.getByRole(role, options);
        assert.equal(await found.count(), 1, `${role} "${name ?? ''}" in the main landmark`);
        if (id) assert.equal(await found.getAttribute('id'), id, `the ${role} named "${name}"`);
      }
      // The canvas shows the title: the heading is for assistive technology only.
      const area = await page.locator('h1').evaluate((h) => {
        const r = h.getBoundingClientRect();
        return r.width * r.height;
      });
      assert.ok(area <= 1, `the heading takes ${area} square px on the page`);
    }));
}
