// The WebAssembly core as the page's modules reach it: its exports, once it is
// instantiated, and the texts and numbers its calls pass in linear memory.

export let wasm = null;
// The numbers the core shares with the page, by name: window numbers, text
// flags, limits, colours. Filled once the core is instantiated.
export const values = {};

let u32 = null;
let i32 = null;

export function bindCore(exports) {
  wasm = exports;
  u32 = i32 = null;
  for (let i = 0, n = wasm.oracle_value_count(); i < n; i++) {
    values[readText(wasm.oracle_value_name(i), -1)] = wasm.oracle_value(i);
  }
}

// A 0x00BBGGRR colour as CSS.
export const cssColour = (c) => `rgb(${c & 255},${(c >>> 8) & 255},${(c >>> 16) & 255})`;

// Views of the memory, made again whenever it has grown.
function views() {
  if (!u32 || u32.buffer !== wasm.memory.buffer) {
    u32 = new Uint32Array(wasm.memory.buffer);
    i32 = new Int32Array(wasm.memory.buffer);
  }
}

// `count` int32_t from ptr on.
export function int32s(ptr, count) {
  views();
  return i32.subarray(ptr >>> 2, (ptr >>> 2) + count);
}

export function setUint32(ptr, value) {
  views();
  u32[ptr >>> 2] = value;
}

// wchar_t is a 32-bit code point here. A negative length reads to the NUL.
export function readText(ptr, length) {
  views();
  let s = '';
  const base = ptr >>> 2;
  for (let i = 0; length < 0 || i < length; i++) {
    let c = u32[base + i];
    if (c === 0) break;
    if (c > 0x10ffff) c = 0xfffd;
    s += String.fromCodePoint(c);
  }
  return s;
}

// Copies value into a buffer of `size` wchar_t, cut to fit, NUL-ended.
export function writeText(ptr, size, value) {
  views();
  const base = ptr >>> 2;
  let n = 0;
  for (const ch of value) {
    if (n >= size - 1) break;
    const c = ch.codePointAt(0);
    // A lone surrogate is no character: the C library refuses to format it.
    u32[base + n++] = c >= 0xd800 && c <= 0xdfff ? 0xfffd : c;
  }
  u32[base + n] = 0;
}
