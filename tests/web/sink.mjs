// A PulseAudio server of the test's own with one null sink, so that a
// browser has somewhere to play (without a server Firefox keeps its audio
// suspended), and a recorder of that sink's monitor to count the beeps.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { track, endProcess } from './processes.mjs';

const RATE = 8000;

export async function startSink() {
  const dir = mkdtempSync(join(tmpdir(), 'oracle-pulse-'));
  const socket = join(dir, 'native');
  writeFileSync(join(dir, 'oracle.pa'), [
    'load-module module-null-sink sink_name=oracle',
    `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    'set-default-sink oracle', ''].join('\n'));
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir, PULSE_RUNTIME_PATH: dir,
    PULSE_STATE_PATH: dir };
  const server = track(spawn('pulseaudio', ['-n', '-F', join(dir, 'oracle.pa'), '--daemonize=no', '--exit-idle-time=-1',
    '--use-pid-file=no', '--disable-shm=yes', '--log-target=stderr', '--log-level=error'], { env, stdio: ['ignore', 'ignore', 'pipe'] }));
  let log = '';
  server.stderr.on('data', (d) => { log = (log + d).slice(-2000); });
  for (let i = 0; !existsSync(socket); i++) {
    if (i > 200 || server.exitCode !== null) {
      await endProcess(server, { grace: 0, term: false });
      rmSync(dir, { recursive: true, force: true });
      throw new Error(`pulseaudio did not start: ${log}`);
    }
    await sleep(25);
  }
  const browserEnv = { PULSE_SERVER: `unix:${socket}` };
  return {
    env: browserEnv,
    // Records the sink's monitor until stop(); resolves to the samples (-1 to 1).
    async record() {
      const rec = track(spawn('parec', ['-d', 'oracle.monitor', '--raw', '--format=s16le', `--rate=${RATE}`, '--channels=1',
        '--latency-msec=10'], { env: { ...env, ...browserEnv }, stdio: ['ignore', 'pipe', 'ignore'] }));
      const chunks = [];
      rec.stdout.on('data', (d) => chunks.push(d));
      // The stream is up once the first silence arrives.
      for (let i = 0; !chunks.length; i++) {
        if (i > 200 || rec.exitCode !== null) {
          await endProcess(rec);
          throw new Error('parec records nothing');
        }
        await sleep(10);
      }
      const samples = () => {
        const b = Buffer.concat(chunks);
        const out = new Float32Array(b.length >> 1);
        for (let i = 0; i < out.length; i++) out[i] = b.readInt16LE(2 * i) / 32768;
        return out;
      };
      return {
        // The samples so far, while it records.
        peek: samples,
        async stop() {
          await sleep(100);
          await endProcess(rec);
          return samples();
        },
      };
    },
    // The beeps in a recording: runs of sound apart by at least 20 ms of
    // silence, each with its start and length in ms and its peak.
    count(samples) {
      const beeps = [];
      let current = null;
      let quiet = 0;
      for (let i = 0; i < samples.length; i++) {
        const a = Math.abs(samples[i]);
        if (a > 0.01) {
          if (!current) {
            current = { start: i, end: i, peak: 0 };
            beeps.push(current);
          }
          current.end = i;
          current.peak = Math.max(current.peak, a);
          quiet = 0;
        } else if (current && ++quiet > RATE * 0.02) {
          current = null;
        }
      }
      return beeps.map((b) => ({ at: Math.round((b.start * 1000) / RATE), ms: Math.round(((b.end - b.start) * 1000) / RATE), peak: b.peak }));
    },
    async close() {
      await endProcess(server);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
