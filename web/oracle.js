// The page's side of the oracle: loads the core in oracle.wasm and hands it
// the controls, the timer, the sound, the secure generator and a Canvas 2D
// drawing surface, each from a module of its own.
import { bindCore, int32s, values, wasm } from './core.js';
import { createControls } from './controls.js';
import { createServices } from './services.js';
import { createSession } from './session.js';
import { createSound } from './sound.js';
import { createSurface } from './surface.js';
import { createText } from './text.js';

export { genRandom32 } from './services.js';

let started = null;

// Starts the oracle once; resolves to { paintNow, layout, core }: a frame
// painted at once, the arrangement as the core reports it, and the core itself.
export function start() {
  if (!started) started = run();
  return started;
}

// The viewport in CSS pixels: the core picks an arrangement for it and draws at
// one CSS pixel per layout pixel, so browser zoom enlarges everything.
function viewport() {
  return [document.documentElement.clientWidth || window.innerWidth,
    document.documentElement.clientHeight || window.innerHeight];
}

async function run() {
  const stage = document.getElementById('stage');
  const frame = document.getElementById('frame');

  // The module compiles off the main thread; meanwhile the canvases get their
  // size and the font families are looked up, the slow parts of a first frame.
  const url = new URL('oracle.wasm', import.meta.url);
  const compiling = WebAssembly.compileStreaming(fetch(url))
    .catch(async () => WebAssembly.compile(await (await fetch(url)).arrayBuffer()));
  const surface = createSurface(frame);
  const text = createText(surface);
  const sound = createSound();
  const session = createSession(document.getElementById('question'));
  const controls = createControls(sound, session);
  const services = createServices(() => {
    session.rollEnded();
    controls.showAnswer();
    sound.rest();
  });
  surface.prepare(...viewport(), window.devicePixelRatio || 1);
  // A lost canvas comes back blank: paint it whole at once, even mid-roll.
  frame.addEventListener('contextrestored', () => {
    surface.restored();
    services.paint();
  });
  text.warm();

  // The frame as large as the core's arrangement: taller than the viewport, the page scrolls.
  const frameSize = (w, h) => {
    for (const s of [stage.style, frame.style]) {
      s.width = `${w}px`;
      s.height = `${h}px`;
    }
  };
  const env = { ...services.env, ...controls.imports, ...sound.imports, ...surface.imports,
                ...text.imports, frame_size: frameSize };
  const instance = await WebAssembly.instantiate(await compiling, {
    env, wasi_snapshot_preview1: services.wasi });
  bindCore(instance.exports);

  let sized = [0, 0, 0];
  let before = null;
  function resize(scrollBar = false) {
    const [w, h] = viewport();
    const ratio = window.devicePixelRatio || 1;
    const same = (s) => w === s[0] && h === s[1] && ratio === s[2];
    if (same(sized)) return;
    // A frame that needs a scroll bar at one width and none beside it would
    // flip between the two for ever: it keeps the narrower.
    if (scrollBar && before && same(before) && w > sized[0]) return;
    before = sized;
    sized = [w, h, ratio];
    surface.setRatio(ratio);
    wasm.oracle_size(w, h);
  }
  // A scroll bar coming or going resizes no window, only the page. Laid out
  // in the observer's own callback, the frame could bring or take the scroll
  // bar again at once, which browsers report as an error: lay out at the next
  // frame instead.
  let observed = 0;
  const observer = new ResizeObserver(() => {
    if (!observed) observed = requestAnimationFrame(() => { observed = 0; resize(true); });
  });

  wasm.__wasm_call_ctors?.();
  controls.bind();
  wasm.oracle_create();
  controls.setFont(text.fontCss(wasm.oracle_control_font()));
  controls.listen();
  // The session of this tab, from before a reload, before the first frame.
  session.restore();
  session.listen();
  // The region holds the answer from the start: waiting, or a kept result.
  controls.showAnswer();
  // Back from the back/forward cache, a roll that tumbled when the page left
  // is over: it ends at once on its face, as it would after a reload.
  window.addEventListener('pageshow', (e) => {
    if (!e.persisted) return;
    services.finishRoll();
    services.paint();
  });
  // A window resize, a zoom, or a scroll bar coming or going.
  window.addEventListener('resize', () => resize());
  observer.observe(document.documentElement);
  // A move to a screen of another pixel ratio changes no size and fires no
  // resize: a query for the ratio of now tells, and is asked anew for the next.
  let ratioQuery = null;
  const ratioChanged = () => {
    ratioQuery?.removeEventListener('change', ratioChanged);
    ratioQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    ratioQuery.addEventListener('change', ratioChanged);
    resize();
  };
  ratioChanged();
  // Without motion the die stands still through a roll: the roll keeps its
  // time, its beeps and its texts, and the die shows the answer at the end.
  const still = window.matchMedia('(prefers-reduced-motion: reduce)');
  const motion = () => wasm.oracle_set_reduced_motion(still.matches ? 1 : 0);
  still.addEventListener('change', motion);
  motion();
  // Only touch, no keys to speak of: the footer says "Tap Roll".
  const keys = window.matchMedia('(any-pointer: fine), (any-hover: hover)');
  const touchOnly = () => wasm.oracle_set_touch_only(keys.matches ? 0 : 1);
  keys.addEventListener('change', touchOnly);
  touchOnly();
  resize();
  services.paint();
  // Until now the controls were hidden, so nothing was piled up or jumped.
  stage.classList.add('ready');

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register(new URL('sw.js', import.meta.url)).catch(() => {});
  }

  const layout = () => Array.from(int32s(wasm.oracle_layout(), values.LAYOUT_INTS));
  return { paintNow: services.paint, layout, core: wasm };
}

if (document.documentElement.dataset.noAutostart === undefined) start();
