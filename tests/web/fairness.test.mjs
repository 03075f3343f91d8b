// A million faces through the core's DrawFace with the browser's generator
// (oracle.js's genRandom32), counted per face and per answer and held against
// an even die.
//
// A draw stuck on some faces, a wrong modulus, a generator that repeats or
// leaves the value unwritten shows at once. The bias the rejection rule
// removes (one part in 214748364 per face) does not, so neither does a
// rejection bound off by one (4294967280 accepted, or 4294967279 refused) nor
// no rejection at all: the value table of RollCycle.DrawnValuesAndRejection
// (tests/native/roll_test.cpp) catches each of these, and the soak test's
// rejected draws (tests/native/soak_test.cpp) an accepted 4294967280.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { launchChromium, closeChromium, startServer, openPage, siteWithFixtures, FAIRNESS_WASM, waitUntil } from './harness.mjs';
import { ANSWERS, FACES_PER_ANSWER } from './oracle-texts.mjs';

const DRAWS = 1000000;
// A fair draw falls below this once in a million runs.
const P_FLOOR = 1e-6;

test('the p-value code agrees with tabled chi-square quantiles and the closed form of 2 degrees', async () => {
  // The module's own p-value code, as WebAssembly compiled it; nothing here draws.
  const refuse = new Proxy({}, { get: (_, name) => () => { throw new Error(`reached ${String(name)}`); } });
  const { instance } = await WebAssembly.instantiate(readFileSync(FAIRNESS_WASM), { env: refuse, wasi_snapshot_preview1: refuse });
  const { chiSquareP } = instance.exports;
  const table = [[0.05, 30.1435, 19], [0.01, 36.1909, 19], [0.50, 18.3377, 19], [0.95, 10.1170, 19],
    [0.05, 12.5916, 6], [0.99, 0.8721, 6]];
  for (const [p, x, df] of table) {
    assert.ok(Math.abs(chiSquareP(x, df) - p) < 2e-5, `P(chi2_${df} > ${x}) = ${chiSquareP(x, df)}, not ${p}`);
  }
  for (const x of [0.5, 3.0, 10.0, 27.631, 60.0]) {
    assert.ok(Math.abs(chiSquareP(x, 2) / Math.exp(-x / 2) - 1) < 1e-9, `x = ${x}`);
  }
  assert.ok(chiSquareP(120.0, 19) < 1e-15);
});

test('a million draws through DrawFace with the browser\'s generator look even', async () => {
  const site = siteWithFixtures({ 'fairness.wasm': FAIRNESS_WASM });
  const server = await startServer(site.dir);
  const chrome = await launchChromium();
  try {
    const session = await openPage(chrome, server, { path: 'test/fairness.html', waitFirstFrame: false });
    const { page } = session;
    await waitUntil(page, () => window.fairnessReady === true);
    const r = await page.evaluate((n) => window.drawFaces(n), DRAWS);
    assert.equal(r.drawn, DRAWS, `the draw failed or gave a face outside 1..${r.faces.length}`);
    assert.deepEqual(r.facesPerAnswer, FACES_PER_ANSWER, 'faces per answer in the core\'s table');
    assert.equal(r.faces.reduce((a, b) => a + b, 0), DRAWS);

    const { faceStatistic, faceP, answerStatistic, answerP } = r;
    console.log(`fairness: ${DRAWS} draws through genRandom32 (crypto.getRandomValues) in headless Chromium, ${r.ms.toFixed(0)} ms`);
    console.log(`fairness: faces   chi-square ${faceStatistic.toFixed(2)}, ${r.faces.length - 1} degrees of freedom, p = ${faceP.toFixed(3)}`);
    console.log(`fairness: answers chi-square ${answerStatistic.toFixed(2)}, 6 degrees of freedom, p = ${answerP.toFixed(3)}`);
    ANSWERS.forEach((name, k) => {
      console.log(`fairness: ${name.padEnd(13)} ${String(r.answers[k]).padStart(7)}  ${(100 * r.answers[k] / DRAWS).toFixed(3).padStart(6)} %  (expected ${FACES_PER_ANSWER[k]} in ${r.faces.length} = ${(100 * FACES_PER_ANSWER[k] / r.faces.length).toFixed(3).padStart(6)} %)`);
    });
    console.log(`fairness: faces drawn between ${Math.min(...r.faces)} and ${Math.max(...r.faces)} times (expected ${DRAWS / r.faces.length})`);
    assert.ok(faceP > P_FLOOR, `faces: chi-square ${faceStatistic}`);
    assert.ok(answerP > P_FLOOR, `answers: chi-square ${answerStatistic}`);
    await session.finish();
  } finally {
    await closeChromium(chrome);
    await server.close();
    site.remove();
  }
});
