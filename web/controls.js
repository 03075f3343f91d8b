// The page's controls as the core's windows: placed, read, written and enabled
// by it; the keyboard's Space rule, the clicks, the live region and the error
// dialog. The Tab order is the document's: question, roll, sound, history.
import { wasm, values, readText, writeText, cssColour, int32s } from './core.js';

// Where oracle_layout gives the die's extent: after the arrangement, the
// frame's size and eight text rectangles.
const DIE_EXTENT = 3 + 8 * 4;

// session hears of each roll's draw and each switch of the sound.
export function createControls(sound, session) {
  const $ = (id) => document.getElementById(id);
  const question = $('question');
  const rollButton = $('roll');
  const soundButton = $('sound');
  const history = $('history');
  // By the core's window numbers, once it has told them.
  const controls = {};
  function bind() {
    controls[values.UI_QUESTION_EDIT] = question;
    controls[values.UI_ROLL_BUTTON] = rollButton;
    controls[values.UI_SOUND_BUTTON] = soundButton;
    controls[values.UI_HISTORY_EDIT] = history;
    // The boxes' colours are the core's, as on Windows.
    const root = document.documentElement.style;
    root.setProperty('--control-text', cssColour(values.CONTROL_TEXT_COLOUR));
    root.setProperty('--control-back', cssColour(values.CONTROL_BACK_COLOUR));
    question.maxLength = values.QUESTION_LIMIT;
    // The boxes' names are the core's; the boxes stay hidden until the first frame.
    question.setAttribute('aria-label', readText(wasm.oracle_question_box_name(), -1));
    history.setAttribute('aria-label', readText(wasm.oracle_history_box_name(), -1));
  }
  const errorDialog = $('error');

  // The whole tumble in view: where the die is not whole on the screen as a
  // roll starts (a short landscape phone, a page scrolled on), the page
  // scrolls the least that brings it in, if it fits the screen at all.
  function dieInView() {
    const die = int32s(wasm.oracle_layout(), values.LAYOUT_INTS).subarray(DIE_EXTENT, DIE_EXTENT + 4);
    const [top, bottom] = [die[1], die[3]];
    const seen = document.scrollingElement;
    const height = window.visualViewport?.height ?? innerHeight;
    if (bottom - top > height) return;
    if (top < seen.scrollTop) window.scrollTo({ top, behavior: 'instant' });
    else if (bottom > seen.scrollTop + height) window.scrollTo({ top: bottom - height, behavior: 'instant' });
  }

  // A roll asked for by the user: the gesture also wakes the sound.
  function requestRoll() {
    const wasRolling = wasm.oracle_rolling();
    wasm.oracle_roll();
    if (wasRolling || !wasm.oracle_rolling()) return;
    dieInView();
    showAnswer();
    session.rollStarted();
    // Sound kept on from an earlier page of the session is made in this gesture.
    if (wasm.oracle_sound_on()) sound.prepare(true);
  }

  // The answer for screen readers, in the core's words: the same sentence the
  // Windows program's answer label speaks, there at every moment. Each text is
  // a new element in the atomic region: WebKitGTK reports no text replaced in
  // place, and Chromium nothing for a text set again to the same. A roll's
  // "Rolling..." comes in a new region, busy for the roll: readers speak what
  // changes inside a region, not the first text of a new one, and Orca reads
  // neither aria-busy nor a region's changed aria-live in time. The result is
  // then a change inside that region, spoken once.
  let announce = $('announce');
  function showAnswer() {
    const line = document.createElement('p');
    line.textContent = readText(wasm.oracle_spoken_answer(), -1);
    if (wasm.oracle_rolling()) {
      const region = announce.cloneNode(false);
      region.setAttribute('aria-busy', 'true');
      region.setAttribute('aria-live', 'off');
      region.append(line);
      announce.replaceWith(region);
      announce = region;
    } else {
      announce.setAttribute('aria-live', 'polite');
      announce.removeAttribute('aria-busy');
      announce.replaceChildren(line);
    }
  }

  // Space rolls unless the user is typing a question or is on the sound
  // button. Where it rolls, the key-down is taken; a key-down let through with
  // Alt or Meta would still press the focused roll button, and its key-up
  // would click it: that key-up is taken too.
  function listen() {
    const isSpace = (e) => e.key === ' ' || e.code === 'Space';
    document.addEventListener('keydown', (e) => {
      if (!isSpace(e) || e.altKey || e.metaKey || errorDialog.open) return;
      const focus = document.activeElement;
      if (focus === question || focus === soundButton) return;
      e.preventDefault();
      requestRoll();
    }, true);
    // Enter in the question box sends what was typed, as players expect;
    // the focus stays in the box. Enter on the roll button rolls here too,
    // the same in every engine (the button's own click on Enter is taken):
    // Firefox under automation gave none.
    const enterRolls = (e) => {
      if (e.key !== 'Enter' || e.isComposing || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
      e.preventDefault();
      requestRoll();
    };
    question.addEventListener('keydown', enterRolls);
    rollButton.addEventListener('keydown', enterRolls);
    document.addEventListener('keyup', (e) => {
      if (isSpace(e) && document.activeElement === rollButton) e.preventDefault();
    }, true);

    rollButton.addEventListener('click', requestRoll);
    soundButton.addEventListener('click', () => {
      wasm.oracle_toggle_sound();
      if (wasm.oracle_sound_on()) sound.prepare(wasm.oracle_rolling());
      session.save();
    });
    $('error-ok').addEventListener('click', () => errorDialog.close());
  }

  const imports = {
    message_box: (textPtr, titlePtr) => {
      $('error-title').textContent = readText(titlePtr, -1);
      $('error-text').textContent = readText(textPtr, -1);
      if (!errorDialog.open) errorDialog.showModal();
    },
    // The question box's maxlength already holds it to the Windows box's 240
    // UTF-16 code units, pastes included, never splitting a surrogate pair.
    get_window_text: (window, ptr, size) => {
      const el = controls[window];
      let value = '';
      if (el) value = el.tagName === 'BUTTON' ? el.textContent : el.value;
      writeText(ptr, size, value);
    },
    set_window_text: (window, ptr) => {
      const el = controls[window];
      if (!el) return;
      const s = readText(ptr, -1);
      if (el.tagName === 'BUTTON') el.textContent = s;
      else el.value = s;
    },
    // A disabled button would lose the focus to the document, and readers
    // would say so on every roll: the roll button only says it is busy, and
    // the core ignores a press meanwhile.
    enable_window: (window, enable) => {
      const el = controls[window];
      if (!el) return;
      if (el === rollButton) {
        if (enable) el.removeAttribute('aria-disabled');
        else el.setAttribute('aria-disabled', 'true');
      } else {
        el.disabled = !enable;
      }
    },
    place_control: (window, x, y, w, h) => {
      const s = controls[window].style;
      s.left = `${x}px`;
      s.top = `${y}px`;
      s.width = `${w}px`;
      s.height = `${h}px`;
    },
  };

  // The controls' font is the core's too, once it has made its fonts.
  function setFont(css) {
    for (const el of [question, rollButton, soundButton, history]) el.style.font = css;
  }

  return { imports, bind, setFont, listen, showAnswer };
}
