// The tick beep: a short tone made with Web Audio, a page having no system sounds.
//
// Some browsers let a context start or resume only in a user's gesture: it is
// made when sound is switched on and woken by the gesture that starts a roll.
// Between rolls it rests, since a running context costs CPU even in silence.

export function createSound() {
  let audio = null;
  let idle = null;

  function beep() {
    if (!audio) return;
    try {
      if (audio.state !== 'running') audio.resume().catch(() => {});
      const t = audio.currentTime + 0.01;
      const osc = audio.createOscillator();
      const gain = audio.createGain();
      osc.frequency.value = 880;
      // Silent from the start, not only from t: a tone started a frame early makes no click.
      gain.gain.value = 0.0001;
      gain.gain.setValueAtTime(0.0001, t);
      gain.gain.exponentialRampToValueAtTime(0.2, t + 0.01);
      gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.09);
      osc.connect(gain).connect(audio.destination);
      osc.start(t);
      osc.stop(t + 0.1);
    } catch {
      // No sound is no failure: the roll goes on.
    }
  }

  function wake() {
    clearTimeout(idle);
    if (audio && audio.state !== 'running') audio.resume().catch(() => {});
  }

  function rest() {
    clearTimeout(idle);
    if (audio) idle = setTimeout(() => audio.suspend().catch(() => {}), 300);
  }

  // Sound was switched on, in the user's gesture; it rests at once unless a
  // roll is on.
  function prepare(rolling) {
    if (!audio) {
      const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
      if (!Context) return;
      try {
        audio = new Context();
      } catch {
        audio = null;
        return;
      }
    }
    wake();
    if (!rolling) rest();
  }

  return { imports: { message_beep: beep }, prepare, wake, rest };
}
