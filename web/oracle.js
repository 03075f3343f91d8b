// The page's side of the oracle: loads the core in oracle.wasm and hands it
// the controls, the timer, the sound, the secure generator and a Canvas 2D
// drawing surface, each from a module of its own.
import { bindCore, wasm } from './core.js';
import { createControls } from './controls.js';
import { createServices } from './services.js';
import { createSound } from './sound.js';
import { createSurface } from './surface.js';
import { createText } from './text.js';

export { genRandom32 } from './services.js';

const MIN_W = 860;
const MIN_H = 650;

let started = null;

// Starts the oracle once; resolves to { paintNow }, which paints a frame at once.
export function start() {
  if (!started) started = run();
  return started;
}

// Client area = viewport, never below the window's minimum: smaller
// viewports see the whole oracle scaled down. Returns [w, h, pixel ratio].
function fitStage(stage, frame) {
  const vw = document.documentElement.clientWidth || window.innerWidth;
  const vh = document.documentElement.clientHeight || window.innerHeight;
  const w = Math.max(vw, MIN_W);
  const h = Math.max(vh, MIN_H);
  stage.style.width = `${w}px`;
  stage.style.height = `${h}px`;
  frame.style.width = `${w}px`;
  frame.style.height = `${h}px`;
  const scale = Math.min(vw / w, vh / h);
  if (scale < 1) {
    const ox = Math.max(0, (vw - w * scale) / 2);
    stage.style.transform = `translate(${ox}px, 0) scale(${scale})`;
  } else {
    stage.style.transform = '';
  }
  return [w, h, window.devicePixelRatio || 1];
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
  const controls = createControls(sound);
  const services = createServices(() => {
    controls.announceResult();
    sound.rest();
  });
  surface.prepare(...fitStage(stage, frame));
  text.warm();

  const env = { ...services.env, ...controls.imports, ...sound.imports, ...surface.imports, ...text.imports };
  const instance = await WebAssembly.instantiate(await compiling, {
    env, wasi_snapshot_preview1: services.wasi });
  bindCore(instance.exports);

  function resize() {
    const [w, h, ratio] = fitStage(stage, frame);
    surface.setRatio(ratio);
    wasm.oracle_size(w, h);
  }

  controls.listen();
  window.addEventListener('resize', resize);

  wasm.__wasm_call_ctors?.();
  wasm.oracle_create();
  resize();
  services.paint();

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register(new URL('sw.js', import.meta.url)).catch(() => {});
  }

  return { paintNow: services.paint };
}

if (document.documentElement.dataset.noAutostart === undefined) start();
