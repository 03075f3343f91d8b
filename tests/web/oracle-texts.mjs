import { readFileSync } from 'node:fs';

// What the oracle shows, by face index 0..19, as the users see it.
const GROUPS = [
  // [first face index, last, label, guidance]
  [0, 0, 'No, and...', 'No - and another obstacle or consequence appears.'],
  [1, 7, 'No', 'The answer is no. Let that redirect your story.'],
  [8, 8, 'Maybe, but...', 'Uncertainty remains, with a complication to consider.'],
  [9, 10, 'Maybe', 'Seek another clue, or let events unfold.'],
  [11, 11, 'Yes, but...', 'Yes - but a cost or complication comes with it.'],
  [12, 15, 'Yes', 'The answer is yes. Move your story forward.'],
  [16, 19, 'Yes, and...', 'Yes - and an extra opportunity opens up.'],
];

export const ANSWERS = GROUPS.map((g) => g[2]);
export const FACES_PER_ANSWER = GROUPS.map((g) => g[1] - g[0] + 1);

function group(faceIndex) {
  const g = GROUPS.find(([lo, hi]) => faceIndex >= lo && faceIndex <= hi);
  if (!g) throw new Error(`no face index ${faceIndex}`);
  return g;
}

// The headline and guidance before the first roll, the headline while the die
// tumbles, and the whole answer before the first roll as a screen reader hears it.
export const WAITING = 'Fate is waiting.';
export const WAITING_GUIDANCE = 'Ask a yes-or-no question and let your story unfold.';
export const ROLLING = 'Rolling...';
export const SPOKEN_WAITING = `${WAITING} ${WAITING_GUIDANCE}`;

export const labelOf = (faceIndex) => group(faceIndex)[2];
export const guidanceOf = (faceIndex) => group(faceIndex)[3];
export const faceLine = (faceIndex) => `FACE ${faceIndex + 1} / 20`;
// A finished roll as a screen reader hears it: the label (a bare one closed
// with a full stop), the face in words, the guidance.
export const spokenResult = (faceIndex) => {
  const label = labelOf(faceIndex);
  return `${label.endsWith('.') ? label : `${label}.`} Face ${faceIndex + 1} of 20. ${guidanceOf(faceIndex)}`;
};

// The title is the one project() in CMakeLists.txt gives the program and the page.
const CMAKE_LISTS = readFileSync(new URL('../../CMakeLists.txt', import.meta.url), 'utf8');
export const TITLE = CMAKE_LISTS.match(/^project\([^)]*\bDESCRIPTION "([^"]+)"/m)[1];
export const ROLL_CAPTION = 'Roll the Oracle';
export const SOUND_OFF = 'Sound: Off';
export const SOUND_ON = 'Sound: On';
export const QUESTION_BOX_NAME = 'Your question (optional)';
export const HISTORY_BOX_NAME = 'Recent rolls - this session';
export const HISTORY_PLACEHOLDER = 'Your latest 20 rolls will appear here.';
export const UNSPOKEN = 'An unspoken question';
export const QUESTION_LIMIT = 240;
