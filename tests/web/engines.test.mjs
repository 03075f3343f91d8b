// The page in Firefox ESR or WebKitGTK (node engines.test.mjs firefox|webkit
// sizes|page): at a desktop window, a phone upright and a phone on its side,
// each with classic and with overlay scroll bars, it loads with no error and
// no policy violation, paints its first frame, puts the controls on the core's
// rectangles beside any scroll bar, fits every text in its rectangle and shows
// the history's scroll track in the box's colour; then a roll, the keyboard,
// the sound, an offline reload and reduced motion.
import assert from 'node:assert/strict';
import { test, after } from 'node:test';
import { writeFileSync } from 'node:fs';
import { startServer, outFile, machineLoad } from './harness.mjs';
import { DRAWING, takeDrawing, readLayout, readCore } from './recorder.mjs';
import { CORE_TICK, SCHEDULED_TONES } from './init-scripts.mjs';
import { openEngine, probedSite, waitFor, decodePng, closeScreen, ENGINES } from './engines.mjs';
import { labelOf, guidanceOf, faceLine, UNSPOKEN, SOUND_ON, ROLLING } from './oracle-texts.mjs';
import { startSink } from './sink.mjs';
import { keyboardChecks } from './keys.mjs';

const [engine = 'firefox', part = 'all'] = process.argv.slice(2);
const PARTS = part === 'all' ? ['sizes', 'page'] : [part];
assert.ok(ENGINES[engine], `engine: firefox or webkit, not ${engine}`);
assert.ok(ENGINES[engine].present(), `no ${engine}: scripts/setup.sh web installs it`);

const site = probedSite([DRAWING, CORE_TICK, SCHEDULED_TONES]);
let server = null;
const serve = async () => { server ??= await startServer(site.dir); return server; };
after(async () => {
  await server?.close();
  await closeScreen();
  site.remove();
});

// Runs fn with a session of the engine on a fresh load of the page; fails on
// anything the probe saw, after fn passed.
async function withPage(options, fn) {
  const { url } = await serve();
  const s = await openEngine(engine, options);
  try {
    await s.goto(url);
    await waitFirstFrame(s);
    await waitFor(s, ([w, h]) => innerWidth === w && innerHeight === h, [options.width ?? 1004, options.height ?? 701],
      { what: 'the viewport at its size' });
    await fn(s);
    assert.deepEqual(await s.evaluate(() => window.__problems), [], 'errors or policy violations in the page');
  } finally {
    await s.close();
  }
}

// Fails with what the probe saw, if anything, when no frame comes.
const waitFirstFrame = (s) => waitFor(s, () => performance.getEntriesByName('oracle-first-frame', 'mark').length > 0 &&
  document.getElementById('stage').classList.contains('ready'), null, { timeout: 15000, what: 'the first frame' })
  .catch(async (e) => {
    const seen = await s.evaluate(() => window.__problems ?? []).catch(() => []);
    throw new Error(`${e.message}; the page saw ${JSON.stringify(seen)}`);
  });

const historyLines = (v, placeholder) => (v === placeholder ? [] : v.split('\n').filter((l) => l !== ''));
const readHistory = async (s) => {
  const { placeholder } = await readCore(s);
  return historyLines(await s.evaluate(() => document.getElementById('history').value), placeholder);
};
const waitRolled = async (s, n) => {
  const { placeholder } = await readCore(s);
  return waitFor(s, ({ want, placeholder }) => {
    const v = document.getElementById('history').value;
    const lines = v === placeholder ? 0 : v.split('\n').length - 1;
    return lines === want && !(document.getElementById('roll').getAttribute('aria-disabled') === 'true');
  }, { want: n, placeholder }, { timeout: 10000, what: `${n} roll(s) done` });
};

// A result's face line, "FACE 9 / 20".
const isFaceLine = (text) => /^FACE \d+ \/ \d+$/.test(text);

// The result's frame painted (at the engine's next animation frame after the
// history took the line): one with a face line.
const waitResultFrame = (s) => waitFor(s, () => window.__drawing.frames.some((f) =>
  f.some((c) => c.op === 'gfx_text' && /^FACE \d+ \/ \d+$/.test(c.text))), null, { what: 'the result painted' });

// A scroll bar that comes or goes resizes the page without a resize event:
// the page lays out again a frame later (WebKit's frames may come a second
// apart in a window of the automation).
const settled = (s, where) => waitFor(s, async () => {
  const api = await (await import('./oracle.js')).start();
  return api.layout()[1] === document.documentElement.clientWidth;
}, null, { timeout: 15000, what: `${where}: the frame laid out as wide as the page` });

// The controls where the core's layout puts them, in the stage's pixels; the
// frame as wide as the page beside its scroll bar; nothing sideways.
async function checkControls(s, where) {
  const layout = await readLayout(s);
  const seen = await s.evaluate(() => {
    const stage = document.getElementById('stage').getBoundingClientRect();
    const out = {};
    for (const id of ['question', 'roll', 'sound', 'history']) {
      const r = document.getElementById(id).getBoundingClientRect();
      out[id] = [r.left - stage.left, r.top - stage.top, r.right - stage.left, r.bottom - stage.top];
    }
    const frame = document.getElementById('frame').getBoundingClientRect();
    return { controls: out, frame: [frame.width, frame.height], client: document.documentElement.clientWidth,
      scrollW: document.scrollingElement.scrollWidth, inner: innerWidth };
  });
  for (const [id, c] of Object.entries(layout.controls)) {
    assert.deepEqual(seen.controls[id], [c.l, c.t, c.r, c.b], `${where}: the ${id} control`);
  }
  assert.deepEqual(seen.frame, [layout.w, layout.h], `${where}: the canvas is not the core's frame`);
  assert.equal(layout.w, seen.client, `${where}: laid out ${layout.w} wide in a page ${seen.client} wide`);
  assert.equal(seen.scrollW, seen.client, `${where}: the page scrolls sideways`);
  return { layout, scrollBar: seen.inner - seen.client };
}

// Every text of the panel (the texts outside the die's clips) within its
// rectangle, in the font box this engine gives its lines, and drawn uncut.
async function checkTextFit(s, where) {
  await s.evaluate(async () => (await (await import('./oracle.js')).start()).paintNow());
  const { frames } = await takeDrawing(s);
  const frame = frames.at(-1);
  const boxes = await s.evaluate((calls) => {
    const g = document.createElement('canvas').getContext('2d');
    return calls.map((lines) => lines.map(([font, text]) => {
      g.font = font;
      const m = g.measureText(text);
      return [m.fontBoundingBoxAscent, m.fontBoundingBoxDescent, m.width];
    }));
  }, frame.filter((c) => c.op === 'gfx_text').map((c) => c.canvas.filter((x) => x.op === 'fillText').map((x) => [x.font, x.text])));
  let clipped = false;
  let panel = 0;
  let k = 0;
  for (const call of frame) {
    if (call.op === 'gfx_clip') clipped = call.points.length > 0;
    if (call.op !== 'gfx_text') continue;
    const lines = call.canvas.filter((x) => x.op === 'fillText');
    const metrics = boxes[k++];
    if (clipped) continue;
    panel++;
    lines.forEach((x, i) => {
      const [ascent, descent, width] = metrics[i];
      const what = `${where}: ${JSON.stringify(x.text)} (${x.font}) at ${x.x},${x.y}`;
      assert.ok(x.y - ascent >= call.t && x.y + descent <= call.b,
        `${what}: its line from ${x.y - ascent} to ${x.y + descent} leaves its rectangle ${call.t} to ${call.b}`);
      assert.ok(x.x >= call.l && x.x + width <= call.r + 0.01,
        `${what}: ${width.toFixed(1)} px wide leaves its rectangle ${call.l} to ${call.r}`);
      assert.deepEqual(x.clips, [], `${what}: cut`);
    });
  }
  assert.equal(panel, 8, `${where}: the panel's eight texts`);
}

// The history box's scroll track, from a screenshot: a column down the
// middle of the track, inside the box's right border, never lighter than the
// thumb.
async function checkScrollTrack(s, where, ratio, viewport) {
  const r = await s.evaluate(() => {
    const b = document.getElementById('history');
    b.scrollIntoView({ block: 'center' });
    const box = b.getBoundingClientRect();
    return [box.right, box.top, box.bottom, b.offsetWidth - b.clientWidth];
  });
  // The scrolled page painted before the screenshot.
  await s.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(await s.evaluate(() => [innerWidth, innerHeight]), viewport, `${where}: the viewport changed`);
  const [right, top, bottom] = r;
  // The lightest pixel down the middle of the track, clear of the box's
  // border and inner shadow.
  const look = async (name) => {
    const shot = await s.screenshot();
    writeFileSync(outFile(`${where.replaceAll(' ', '-')}${name}.png`), shot);
    const png = decodePng(shot);
    const k = png.width / (await s.evaluate(() => innerWidth));
    assert.ok(Math.abs(k - ratio) < 0.01, `${where}: a screenshot ${png.width} px wide`);
    const x = Math.floor((right - 1 - Math.max(6, (r[3] - 2) / 2)) * k);
    let lightest = { v: 0 };
    for (let y = Math.ceil((top + 4) * k); y < Math.floor((bottom - 4) * k); y++) {
      const v = Math.max(...png.rgb(x, y));
      if (v > lightest.v) lightest = { v, x, y, rgb: png.rgb(x, y) };
    }
    return lightest;
  };
  let lightest = await look('');
  // GTK's overlay scroll bars flash as a scrollable box appears: a light
  // pixel is looked at again a second later, when the flash is gone.
  if (lightest.v > 160) {
    await new Promise((res) => setTimeout(res, 1000));
    lightest = await look('-again');
  }
  assert.ok(lightest.v <= 160, `${where}: the history box's scroll track is light, RGB(${lightest.rgb}) at device pixel ` +
    `${lightest.x},${lightest.y}, ${r[3]} px inside its edge`);
  return lightest.v;
}

// A pose is the die's faces relative to its first corner: a scroll bar that
// comes and goes moves the die, but does not turn it.
const pose = (f) => {
  const faces = f.filter((c) => c.op === 'gfx_polygon').map((c) => c.points);
  if (!faces.length) return null;
  const [x0, y0] = faces[0];
  return JSON.stringify(faces.map((p) => p.map((v, i) => v - (i % 2 ? y0 : x0))));
};
const textsOf = (f) => f.filter((c) => c.op === 'gfx_text').map((c) => c.text);
// Each frame's present call carries the roll's tick and whether it rolled then.
const presentOf = (f) => f.at(-1);

// A roll, from the click to its result painted: what the page decided (every
// frame it asked for: the roll's first at tick 0, one at each of the 27
// ticks after it, all whole, then the result), and what the engine painted
// of it (under load as few as none of the rolling ones). The page's frames
// are checked in full; each painted one must show the pose the page asked
// for at its tick.
const ROLL_TICKS = 28;
async function rollAndRead(s, n) {
  await s.evaluate(() => { window.__drawing.ask = true; });
  await takeDrawing(s);
  await s.click('#roll');
  await waitRolled(s, n);
  await waitResultFrame(s);
  const { frames, asked } = await takeDrawing(s);
  // Asked for while rolling, by tick and the die's box: a frame asked for
  // again in a tick (after a resize, say) shows the same pose, or the same
  // one laid out anew.
  const key = (f) => `${presentOf(f).tick} ${presentOf(f).die}`;
  const byTick = new Map();
  const byKey = new Map();
  for (const f of asked.filter((f) => presentOf(f).rolling)) {
    if (!byTick.has(presentOf(f).tick)) byTick.set(presentOf(f).tick, f);
    if (!byKey.has(key(f))) byKey.set(key(f), f);
    else assert.equal(pose(f), pose(byKey.get(key(f))), `two poses asked for at tick ${key(f)}`);
  }
  const ticks = [...byTick.keys()];
  const seq = ticks.map((t) => pose(byTick.get(t)));
  const poses = new Set(seq);
  const names = [...poses];
  const trace = `ticks ${ticks.join(' ')}, poses ${seq.map((p) => names.indexOf(p)).join(' ')}`;
  assert.deepEqual(ticks, Array.from({ length: ROLL_TICKS }, (_, i) => i), `the ticks the page asked frames for: ${trace}`);
  assert.ok(textsOf(byTick.get(0)).includes(ROLLING), `the roll's first frame asked for says ${JSON.stringify(textsOf(byTick.get(0)))}`);
  const result = asked.find((f) => !presentOf(f).rolling && textsOf(f).some(isFaceLine));
  assert.ok(result, 'the page asked for no frame of the result');
  // What was painted: each rolling frame the pose asked for at its tick.
  const painted = frames.filter((f) => presentOf(f).rolling);
  for (const f of painted) {
    assert.ok(byKey.has(key(f)), `a frame painted at tick ${key(f)}, for which the page asked none`);
    assert.equal(pose(f), pose(byKey.get(key(f))), `the frame painted at tick ${key(f)} is not the one asked for: ${trace}`);
  }
  const end = frames.find((f) => !presentOf(f).rolling && textsOf(f).some(isFaceLine));
  assert.deepEqual(textsOf(end), textsOf(result), 'the result painted is not the one the page asked for');
  // Poses of the die in one layout: with reduced motion, one.
  const still = [...new Set([...byKey.values()].map((f) => presentOf(f).die))]
    .map((die) => new Set([...byKey.values()].filter((f) => presentOf(f).die === die).map(pose)).size);
  return { poses, still, rolling: ticks.length, asked: asked.filter((f) => presentOf(f).rolling).length, painted: painted.length,
    trace, result };
}

// desktop window, phone upright, phone on its side
const SIZES = [
  ['desktop', 1004, 701, 1, 'desktop'],
  ['phone', 390, 844, ENGINES[engine].ratio, 'column'],
  ['phone on its side', 844, 390, ENGINES[engine].ratio, 'landscape'],
];

if (PARTS.includes('sizes')) {
  for (const scrollBars of ['classic', 'overlay']) {
    for (const [name, width, height, ratio, arrangement] of SIZES) {
      test(`${engine}, ${name} ${width} x ${height} at ${ratio}, ${scrollBars} scroll bars: loads clean, the first frame, the controls, every text fits, the scroll track`, () =>
        withPage({ width, height, ratio, scrollBars }, async (s) => {
          const where = `${engine} ${name} ${scrollBars}`;
          assert.equal(await s.evaluate(() => devicePixelRatio), ratio, `${where}: pixel ratio`);
          // The first frame: the ground and the die painted.
          const painted = await s.evaluate(() => {
            const f = document.getElementById('frame');
            const d = f.getContext('2d').getImageData(0, 0, f.width, f.height).data;
            const colours = new Set();
            for (let i = 0; i < d.length; i += 4 * 97) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
            return { corner: Array.from(d.subarray(d.length - 4, d.length - 1)), colours: colours.size };
          });
          assert.deepEqual(painted.corner, (await readCore(s)).ground, `${where}: the ground`);
          assert.ok(painted.colours > 20, `${where}: ${painted.colours} colours on the first frame`);
          await settled(s, where);
          const { layout, scrollBar } = await checkControls(s, where);
          assert.equal(layout.arrangement, arrangement, where);
          const taller = layout.h > height;
          if (scrollBars === 'classic' && taller) assert.ok(scrollBar > 0, `${where}: no scroll bar beside a frame ${layout.h} tall`);
          else assert.equal(scrollBar, 0, `${where}: a scroll bar of ${scrollBar} px`);
          await checkTextFit(s, where);
          const track = await checkScrollTrack(s, where, ratio, [width, height]);
          // A resize to a page that scrolls and back: no error on the way.
          if (name === 'desktop') {
            for (const [w, h] of [[480, 700], [700, 500], [1004, 701]]) {
              await s.resize(w, h);
              await waitFor(s, ([vw, vh]) => innerWidth === vw && innerHeight === vh, [w, h]);
              await settled(s, `${where} resized to ${w} x ${h}`);
              await checkControls(s, `${where} resized to ${w} x ${h}`);
            }
          }
          console.log(`${where}: ${layout.arrangement} ${layout.w} x ${layout.h}, scroll bar ${scrollBar} px, the track's lightest channel ${track}`);
        }));
    }
  }
}

if (PARTS.includes('page')) {
  // While the die tumbles only its box is drawn again: at each tick of a roll
  // the canvas is compared with a whole frame of the same tick drawn over it.
  test(`${engine}: at every tick of a roll the die's box is a whole frame's`, () =>
    withPage({}, async (s) => {
      const seen = await s.evaluate(async () => {
        const api = await (await import('./oracle.js')).start();
        const frame = document.getElementById('frame');
        const g = frame.getContext('2d');
        const k = frame.width / api.layout()[1];
        const [dl, dt, dr, db] = api.layout().slice(3 + 4 * 8, 7 + 4 * 8);
        const x = Math.floor(dl * k), y = Math.floor(dt * k);
        const w = Math.ceil(dr * k) - x, h = Math.ceil(db * k) - y;
        const out = { ticks: 0, faults: 0, worst: 0 };
        document.getElementById('roll').click();
        while (api.core.oracle_rolling()) {
          await new Promise((r) => setTimeout(r, 30));
          // The tick's box, painted now, then a whole frame of the same tick over it.
          api.paintNow();
          if (!api.core.oracle_rolling()) break;
          const box = g.getImageData(x, y, w, h).data;
          api.core.oracle_set_reduced_motion(0);
          api.paintNow();
          const whole = g.getImageData(x, y, w, h).data;
          let n = 0;
          for (let i = 0; i < box.length; i++) {
            out.worst = Math.max(out.worst, Math.abs(box[i] - whole[i]));
            if (box[i] !== whole[i]) n++;
          }
          out.ticks++;
          if (n) out.faults++;
        }
        return out;
      });
      assert.ok(seen.ticks >= 5, `only ${seen.ticks} ticks compared`);
      assert.equal(seen.faults, 0, `${seen.faults} of ${seen.ticks} ticks unlike a whole frame (the largest difference ${seen.worst} levels)`);
      console.log(`${engine}: ${seen.ticks} ticks of a roll compared with whole frames, the largest difference ${seen.worst} levels`);
    }));

  test(`${engine}: a roll animates and ends with the three texts, the history newest first with the question, one announcement`, () =>
    withPage({}, async (s) => {
      // A first roll, without a question (the engine's first animation in a
      // new browser may come late: WebKit's shaders are compiled then).
      await s.click('#roll');
      await waitRolled(s, 1);
      const [first] = await readHistory(s);
      assert.ok(first.endsWith(`|   ${UNSPOKEN}`), `history ${JSON.stringify(first)}`);
      // The region is made anew for each roll: what it holds is watched from the landmark.
      await s.evaluate(() => {
        window.__announced = [];
        const region = () => document.getElementById('announce');
        new MutationObserver(() => window.__announced.push({ text: region().textContent, busy: region().getAttribute('aria-busy') === 'true' }))
          .observe(document.querySelector('main'), { childList: true, characterData: true, subtree: true, attributes: true });
      });
      const question = 'Will the bridge hold? ü';
      await s.click('#question');
      await s.type(question);
      assert.equal(await s.evaluate(() => document.getElementById('question').value), question, 'typed');
      // The die moves: the page asks for a new pose at every tick, and every
      // frame the engine paints of the roll is one of them, in order.
      await s.evaluate(() => { window.__announced = []; });
      const rolls = 2;
      const { poses, rolling, painted, result } = await rollAndRead(s, rolls);
      assert.deepEqual([rolling, poses.size], [ROLL_TICKS, ROLL_TICKS], `${rolling} frames asked for, ${poses.size} poses of the die while rolling`);
      const lines = await readHistory(s);
      const m = /^(\d+) - (.*)   \|   (.*)$/.exec(lines[0]);
      assert.ok(m, `history line ${JSON.stringify(lines[0])}`);
      const face = Number(m[1]) - 1;
      assert.deepEqual([m[2], m[3]], [labelOf(face), question], 'the newest history line');
      assert.equal(lines.length, rolls, 'history lines');
      assert.equal(lines.at(-1), first, 'the oldest line at the bottom');
      const texts = result.filter((c) => c.op === 'gfx_text').map((c) => c.text);
      for (const t of [labelOf(face), faceLine(face), guidanceOf(face)]) assert.ok(texts.includes(t), `the result shows ${JSON.stringify(t)}`);
      await new Promise((r) => setTimeout(r, 300));
      const held = await s.evaluate(() => window.__announced.filter((t, i, a) => t.text !== a[i - 1]?.text || t.busy !== a[i - 1]?.busy));
      const announced = held.filter((t) => !t.busy).map((t) => t.text);
      assert.ok(held.filter((t) => t.busy).every((t) => t.text === ROLLING), `the live region through the roll: ${JSON.stringify(held)}`);
      assert.equal(announced.length, 1, `the live region changed ${announced.length} times: ${JSON.stringify(held)}`);
      assert.ok(announced[0].includes(labelOf(face)), `announced ${JSON.stringify(announced[0])}`);
      console.log(`${engine}: a roll of ${rolling} frames asked for, ${poses.size} poses, ${painted} of them painted, "${labelOf(face)}", announced once (${machineLoad().text})`);
    }));

  test(`${engine}: Space rolls from the page and types in the question`, () =>
    withPage({}, async (s) => {
      await s.evaluate(() => document.activeElement?.blur());
      await s.press('Space');
      await waitRolled(s, 1);
      await s.click('#question');
      await s.press('Space');
      assert.equal(await s.evaluate(() => document.getElementById('question').value), ' ', 'Space in the question box');
      assert.equal((await readHistory(s)).length, 1, 'Space in the question box rolled');
      console.log(`${engine}: Space rolled from the page and typed in the box`);
    }));

  test(`${engine}: a keyboard player: the focus kept through a roll, Enter, Ctrl+A, the history box`, () =>
    withPage({}, async (s) => {
      const rolls = await keyboardChecks(s, engine);
      console.log(`${engine}: the keyboard checks in ${rolls} rolls`);
    }));

  test(`${engine}: the sound button, and four beeps a roll on a null sound sink`, async () => {
    const sink = await startSink();
    try {
      await withPage({ env: sink.env }, async (s) => {
        await s.click('#sound');
        assert.equal(await s.evaluate(() => document.getElementById('sound').textContent), SOUND_ON);
        // What the page scheduled, every roll: four tones of 880 Hz, 100 ms
        // each, at the same peak gain, at ticks 6, 12, 18 and 24 of the roll.
        // What was heard, from the sink: four beeps at equal peaks. On a busy
        // machine the engine's audio can drop part of a beep or a whole one
        // (seen in WebKit at load averages of 35 to 67): a roll heard short
        // is rolled again, at most RETRIES times, and the output says so.
        // On a machine that is not busy one roll heard short fails.
        const RETRIES = 4;
        let rolls = 0;
        const recordRoll = async () => {
          const recording = await sink.record();
          let beeps;
          try {
            await s.evaluate(() => window.__takeTones());
            await rollAndRead(s, ++rolls);
            const tones = await s.evaluate(() => window.__takeTones());
            const ticks = tones.map((t) => t.tick);
            assert.deepEqual(ticks, [6, 12, 18, 24], `the page scheduled tones at ticks ${ticks}: ${JSON.stringify(tones)}`);
            for (const t of tones) {
              assert.deepEqual([t.frequency, +(t.stop - t.at).toFixed(3), t.peak], [880, 0.1, 0.2],
                `a tone scheduled as ${JSON.stringify(t)}`);
            }
            // Heard: until the four are in the recording, or a second after
            // the last tone was to end.
            const left = Math.max(0, tones.at(-1).stop - (await s.evaluate(() => window.__audioTime())));
            const until = Date.now() + 1000 * (left + 1);
            while (sink.count(recording.peek()).length < 4 && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
          } finally {
            beeps = sink.count(await recording.stop());
          }
          const peaks = beeps.map((b) => b.peak);
          const median = [...peaks].sort((a, b) => a - b)[2];
          const equal = peaks.filter((p) => Math.abs(p - median) <= 0.1 * median).length;
          return { beeps, peaks, ok: beeps.length === 4 && equal >= 3 && peaks.every((p) => p >= 0.3 * median) };
        };
        let roll = await recordRoll();
        for (let retry = 1; !roll.ok && retry <= RETRIES; retry++) {
          const load = machineLoad();
          if (!load.busy) break;
          console.log(`${engine}: busy machine (${load.text}): ${roll.beeps.length} beeps heard, peaks ${
            roll.peaks.map((p) => p.toFixed(3))}: rolled again (${retry} of at most ${RETRIES})`);
          roll = await recordRoll();
        }
        assert.ok(roll.ok, `${roll.beeps.length} beeps heard in a roll, 4 wanted at equal peaks (${machineLoad().text}): ${JSON.stringify(roll.beeps)}`);
        const { peaks } = roll;
        await s.click('#sound');
        const quiet = await sink.record();
        await s.click('#roll');
        await waitRolled(s, rolls + 1);
        assert.equal(sink.count(await quiet.stop()).length, 0, 'beeps with sound off');
        assert.deepEqual(await s.evaluate(() => window.__takeTones()), [], 'tones scheduled with sound off');
        console.log(`${engine}: 4 tones scheduled a roll, 4 beeps heard in roll ${rolls}, peaks ${peaks.map((p) => p.toFixed(3))}, none with sound off (${machineLoad().text})`);
      });
    } finally {
      await sink.close();
    }
  });

  test(`${engine}: after one visit, a reload with the server gone loads the oracle and it rolls`, async () => {
    const own = await startServer(site.dir);
    const s = await openEngine(engine, {});
    try {
      await s.goto(own.url);
      await waitFirstFrame(s);
      await waitFor(s, async () => (await navigator.serviceWorker.ready).active?.state === 'activated', null,
        { timeout: 15000, what: 'the service worker' });
      assert.deepEqual(await s.evaluate(() => window.__problems), [], 'errors or policy violations in the page');
      await own.close();
      await s.reload();
      await waitFirstFrame(s);
      assert.ok(await s.evaluate(() => navigator.serviceWorker.controller !== null), 'no worker controls the page');
      await s.click('#roll');
      await waitRolled(s, 1);
      console.log(`${engine}: offline reload rolled: ${(await readHistory(s))[0]}`);
    } finally {
      await s.close();
      await own.close();
    }
  });

  test(`${engine}: with reduced motion the die stands still through a roll, which keeps its texts`, async () => {
    for (const reducedMotion of [true, false]) {
      await withPage({ reducedMotion }, async (s) => {
        assert.equal(await s.evaluate(() => matchMedia('(prefers-reduced-motion: reduce)').matches), reducedMotion);
        // The browser's first roll warms it (see the roll test); the next is
        // checked: every frame the page asks for, and those the engine painted.
        await s.click('#roll');
        await waitRolled(s, 1);
        await waitResultFrame(s);
        const { poses, still, rolling, asked, painted, trace } = await rollAndRead(s, 2);
        if (reducedMotion) assert.ok(still.every((n) => n === 1), `${still} poses of the die with reduced motion, in each layout: ${trace}`);
        else assert.deepEqual([rolling, poses.size], [ROLL_TICKS, ROLL_TICKS], `${poses.size} poses of the die in ${rolling} frames`);
        console.log(`${engine}: reduced motion ${reducedMotion}: ${poses.size} pose(s) in ${asked} frames asked for, ${painted} painted (${machineLoad().text})`);
      });
    }
  });
}
