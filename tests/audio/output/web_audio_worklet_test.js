// The page's audio worklet in node: the tree's own processor script
// (bin/duet-mixer-worklet.js) and mixer (bin/duet-mixer.wasm) in a context
// with what an AudioWorkletGlobalScope gives them, sent messages as the
// page sends them (web_audio_output.js) and rendered a quantum at a time,
// as the browser's audio thread would.
//
// Usage: node web_audio_worklet_test.js <bin folder>
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const vm = require('node:vm');

const bin = process.argv[2];
if (!bin) {
  console.error('usage: node web_audio_worklet_test.js <bin folder>');
  process.exit(2);
}
const processorScript = fs.readFileSync(path.join(bin, 'duet-mixer-worklet.js'), 'utf8');
const mixerModule = new WebAssembly.Module(fs.readFileSync(path.join(bin, 'duet-mixer.wasm')));

const RATE = 48000;
const QUANTUM = 128;
const AMPLITUDE = 0.8;
// The mixer's gain ramps (a stop's fade, the input's fade at close) last
// 5 ms; the limiter delays everything by its look-ahead, 64 frames at
// 48 kHz (mixer/peak_limiter.h).
const RAMP_FRAMES = 240;
const LIMITER_DELAY = 64;
const CEILING = 0.891250938;  // PeakLimiter::kCeiling, -1 dBFS
const PLAYING = 1, STOPPING = 2, STOPPED = 3;
const PAUSED = 1, LOOPING = 2, STOP = 4;
// The rows as the page writes and reads them (audio/shared/worklet_wire.h):
// a voice's settings and a voice's report, field by field, and the layout
// the page hands the processor. A field the mixer has and these lists have
// not (or the other way) makes the processor refuse the page.
const VOICE_FIELDS = ['voice', 'serial', 'soundId', 'volume', 'pan', 'frequency', 'seekFrame', 'seekSerial', 'flags'];
const REPORT_FIELDS = ['voice', 'serial', 'seekSerial', 'frame', 'state', 'endedSerial'];
const LAYOUT = [VOICE_FIELDS.length, REPORT_FIELDS.length, PAUSED, LOOPING, STOP];

// A processor as the browser makes it, and the messages it posts.
class Worklet {
  constructor(options = {}) {
    // What the processor posted, and the quanta rendered before each.
    const posted = (this.posted = []), postedAt = (this.postedAt = []);
    this.quanta = 0;
    let registered = null;
    const worklet = this;
    class AudioWorkletProcessor {
      constructor() {
        this.port = {onmessage: null, postMessage: (message) => {
          posted.push(message);
          postedAt.push(worklet.quanta);
        }};
      }
    }
    const scope = vm.createContext({
      AudioWorkletProcessor,
      registerProcessor: (name, processor) => {
        assert.equal(name, 'duet-mixer');
        registered = processor;
      },
      sampleRate: RATE,
      WebAssembly,
      console,
    });
    vm.runInContext(processorScript, scope, {filename: 'duet-mixer-worklet.js'});
    this.processor = new registered({processorOptions: {module: mixerModule, voices: 4, layout: LAYOUT, ...options}});
  }

  // A message from the page, copied across as a port copies it.
  send(message) {
    this.processor.port.onmessage({data: structuredClone(message)});
  }
  sound(id, samples, rate, channels = 1) {
    this.send({sound: id, frames: samples.length / channels, channels, rate, samples});
  }
  voice(settings) {
    const voice = {voice: 0, serial: 1, soundId: 1, volume: 0.5, pan: 0, frequency: RATE, seekFrame: 0, seekSerial: 0,
                   flags: 0, ...settings};
    this.send({voice: Float64Array.from(VOICE_FIELDS, (field) => voice[field])});
  }

  // `quanta` quanta, the two sides of each joined; `input(frame)` gives the
  // application's sound's channels of the quantum starting at that frame
  // (none: no such sound), queued as the page queues it, just in time.
  render(quanta, input) {
    const left = new Float32Array(quanta * QUANTUM), right = new Float32Array(quanta * QUANTUM);
    for (let q = 0; q < quanta; q++) {
      const out = [new Float32Array(QUANTUM), new Float32Array(QUANTUM)];
      if (input) {
        if (!this.queueing) this.send({applicationSound: true, generation: 1});
        this.queueing = true;
        const channels = input(this.quanta * QUANTUM), frames = new Float32Array(2 * QUANTUM);
        for (let i = 0; i < QUANTUM; i++) {
          frames[2 * i] = channels[0][i];
          frames[2 * i + 1] = channels[channels.length > 1 ? 1 : 0][i];
        }
        this.send({queue: frames});
      }
      this.quanta++;
      assert.equal(this.processor.process([[]], [out], {}), true);
      left.set(out[0], q * QUANTUM);
      right.set(out[1], q * QUANTUM);
    }
    return {left, right};
  }

  reports() {
    return this.posted.filter((m) => m.reports !== undefined);
  }
  // Every report row so far, with the blocks of the message it came in.
  rows() {
    return this.reports().flatMap((m) => {
      const fields = Array.from(m.reports), rows = [];
      for (let i = 0; i < fields.length; i += REPORT_FIELDS.length) {
        const row = {blocks: m.blocks};
        REPORT_FIELDS.forEach((field, at) => (row[field] = fields[i + at]));
        rows.push(row);
      }
      return rows;
    });
  }
  // The quantum in which {closed} came (counted from 1), or -1.
  closedIn() {
    const at = this.posted.findIndex((m) => m.closed === true);
    return at < 0 ? -1 : this.postedAt[at];
  }
}

// A mono tone: amplitude * cos(2 pi hz t + phase), from frame 0.
function tone({hz = 1000, rate = RATE, seconds = 1, amplitude = AMPLITUDE, phase = 0} = {}) {
  const samples = new Float32Array(Math.round(seconds * rate));
  for (let i = 0; i < samples.length; i++) samples[i] = amplitude * Math.cos((2 * Math.PI * hz * i) / rate + phase);
  return samples;
}

// A stereo input of two tones, a quantum at a time.
function inputTone(leftHz, leftAmplitude, rightHz = leftHz, rightAmplitude = leftAmplitude) {
  return (frame) => {
    const left = new Float32Array(QUANTUM), right = new Float32Array(QUANTUM);
    for (let i = 0; i < QUANTUM; i++) {
      left[i] = leftAmplitude * Math.sin((2 * Math.PI * leftHz * (frame + i)) / RATE);
      right[i] = rightAmplitude * Math.sin((2 * Math.PI * rightHz * (frame + i)) / RATE);
    }
    return [left, right];
  };
}

function rms(samples) {
  let sum = 0;
  for (const s of samples) sum += s * s;
  return Math.sqrt(sum / samples.length);
}
function peak(samples) {
  return samples.reduce((most, s) => Math.max(most, Math.abs(s)), 0);
}
// The largest step from one frame to the next.
function maxStep(samples) {
  let most = 0;
  for (let i = 1; i < samples.length; i++) most = Math.max(most, Math.abs(samples[i] - samples[i - 1]));
  return most;
}
// Hz, from the upward zero crossings.
function pitch(samples) {
  let crossings = 0;
  for (let i = 1; i < samples.length; i++) if (samples[i - 1] < 0 && samples[i] >= 0) crossings++;
  return (crossings * RATE) / samples.length;
}
function assertSilent(samples, what) {
  const loud = samples.findIndex((s) => s !== 0);
  assert.equal(loud, -1, `${what}: ${samples[loud]} at frame ${loud}`);
}
function assertNear(actual, expected, tolerance, what) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual}, expected ${expected} +- ${tolerance}`);
}

// Half volume, centre pan: each side at half the sound's level, as the
// desktop mixer's levels test has it (0.5 * amplitude / sqrt 2 RMS).
const HALF_VOLUME_RMS = (0.5 * AMPLITUDE) / Math.SQRT2;

test('a voice plays its sound at its level and pitch from the first frame', async (t) => {
  const cases = [
    {name: '48 kHz, limiter off', rate: 48000, limiter: false, delay: 0, tolerance: 1e-6},
    {name: '44.1 kHz (resampled), limiter off', rate: 44100, limiter: false, delay: 0, tolerance: 0.01},
    {name: '48 kHz through the limiter', rate: 48000, limiter: true, delay: LIMITER_DELAY, tolerance: 1e-6},
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const w = new Worklet();
      w.send({limiter: c.limiter});
      w.sound(1, tone({rate: c.rate, phase: 1}), c.rate);
      w.voice({frequency: c.rate});
      const {left, right} = w.render(100);
      // The quantum begins with the sound's frame 0 (after the limiter's delay).
      assertSilent(left.subarray(0, c.delay), 'before the limiter\'s delay');
      for (let i = 0; i < QUANTUM; i++) {
        const expected = 0.5 * AMPLITUDE * Math.cos((2 * Math.PI * 1000 * i) / RATE + 1);
        assertNear(left[c.delay + i], expected, c.tolerance, `left frame ${c.delay + i}`);
        assertNear(right[c.delay + i], expected, c.tolerance, `right frame ${c.delay + i}`);
      }
      for (const [side, samples] of [['left', left], ['right', right]]) {
        const steady = samples.subarray(QUANTUM);
        assertNear(rms(steady), HALF_VOLUME_RMS, HALF_VOLUME_RMS * 0.005, `${side} RMS`);
        assertNear(pitch(steady), 1000, 10, `${side} pitch`);
      }
    });
  }
});

test('a voice past its sound\'s end loops or ends', async (t) => {
  const frames = 4800;  // 0.1 s, 37.5 quanta
  const endBlock = Math.ceil(frames / QUANTUM);
  for (const looping of [true, false]) {
    await t.test(looping ? 'looping keeps it going' : 'without looping it ends', () => {
      const w = new Worklet();
      w.sound(1, tone({seconds: frames / RATE}), RATE);
      w.voice({serial: 7, flags: looping ? LOOPING : 0});
      const {left} = w.render(90);
      const after = left.subarray(frames + LIMITER_DELAY);
      const ended = w.rows().filter((r) => r.state === STOPPED);
      if (looping) {
        assertNear(rms(after), HALF_VOLUME_RMS, HALF_VOLUME_RMS * 0.01, 'RMS past the end');
        assert.deepEqual(ended, []);
        for (const r of w.rows()) assert.ok(r.frame < frames, `frame ${r.frame} inside the sound`);
        const last = w.rows().at(-1);
        assert.equal(last.frame, (last.blocks * QUANTUM) % frames);
      } else {
        assertSilent(after, 'past the end');
        assert.equal(ended.length, 1);
        // A voice that holds no sound reports frame 0, as on the desktop.
        assert.deepEqual(ended[0], {voice: 0, serial: 7, seekSerial: 0, frame: 0, state: STOPPED,
                                    endedSerial: 7, blocks: endBlock});
        assert.equal(w.reports().at(-1).sounding, 0);
      }
    });
  }
});

test('reports: a row on a voice\'s start, its frame every fourth quantum, at once on a seek', () => {
  const w = new Worklet();
  w.sound(1, tone(), RATE);
  w.voice({serial: 3});
  w.render(41);
  const messages = w.reports();
  assert.deepEqual(messages.map((m) => m.blocks), [1, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40]);
  for (const m of messages) assert.equal(m.sounding, 1);
  const rows = w.rows();
  assert.deepEqual(rows[0], {voice: 0, serial: 3, seekSerial: 0, frame: QUANTUM, state: PLAYING, endedSerial: 0,
                             blocks: 1});
  for (const r of rows) {
    assert.equal(r.voice, 0, 'no rows for the voices that never changed');
    assert.equal(r.frame, r.blocks * QUANTUM, `frame at block ${r.blocks}`);
  }
  // A position change is reported in the quantum that makes it.
  w.voice({serial: 3, seekFrame: 24000, seekSerial: 1});
  w.render(1);
  assert.deepEqual(w.rows().at(-1), {voice: 0, serial: 3, seekSerial: 1, frame: 24000 + QUANTUM, state: PLAYING,
                                     endedSerial: 0, blocks: 42});
});

test('reports: with nothing to say, the blocks now and then', () => {
  const w = new Worklet();
  w.render(70);
  assert.deepEqual(w.reports().map((m) => [m.blocks, m.reports.length, m.sounding]), [[32, 0, 0], [64, 0, 0]]);
});

// The page's spectrum reads what the worklet played, sent back beside the
// reports: every frame in order while anything sounds, then silence until
// the page's tap (16384 frames) holds nothing else, then nothing more.
test('what was played goes back to the page, then silence long enough to clear it, then nothing', () => {
  const w = new Worklet();
  w.send({limiter: false});
  w.sound(1, tone({seconds: 0.1}), RATE);
  w.voice({volume: 1});
  const heard = w.render(300);
  const sent = w.reports().flatMap((m) => Array.from(m.output));
  const frames = sent.length / 2;
  assert.ok(frames >= 4800 + 16384 && frames <= 4800 + 16384 + 4 * QUANTUM, `${frames} frames sent`);
  for (let i = 0; i < frames; i++) {
    assert.equal(sent[2 * i], heard.left[i], `left at frame ${i}`);
    assert.equal(sent[2 * i + 1], heard.right[i], `right at frame ${i}`);
  }
  const later = w.reports().filter((m) => m.blocks > (frames / QUANTUM) + 8);
  assert.ok(later.length > 0 && later.every((m) => m.output.length === 0), 'nothing once the page has heard silence');
  const whileSending = w.reports().filter((m) => m.output.length > 0).map((m) => m.blocks);
  for (let i = 1; i < whileSending.length; i++) assert.ok(whileSending[i] - whileSending[i - 1] <= 4, 'every 4 quanta');
});

test('the master volume scales the voices in the worklet too', () => {
  const w = new Worklet();
  w.send({limiter: false});
  w.sound(1, tone(), RATE);
  w.voice({volume: 1});
  const full = w.render(40);
  w.send({master: 0.25});
  w.render(4);  // the 5 ms glide
  const quarter = w.render(40);
  assertNear(rms(quarter.left), rms(full.left.subarray(QUANTUM)) * 0.25, 0.005, 'a quarter of the level');
});

test('a stop fades the voice out within 5 ms without a step, then silence', () => {
  const w = new Worklet();
  w.send({limiter: false});
  // The stop comes at frame 512, at a crest of the tone.
  w.sound(1, tone({phase: (-2 * Math.PI * 1000 * 512) / RATE}), RATE);
  w.voice({serial: 5, volume: 1});
  const before = w.render(4);
  w.voice({serial: 5, volume: 1, flags: STOP});
  const after = w.render(8);
  const ownStep = maxStep(tone().subarray(0, 4800));
  assert.ok(Math.abs(after.left[0]) > 0.7, 'the fade starts at the crest');
  assert.ok(maxStep([...before.left, ...after.left]) <= ownStep * 1.05, 'no step');
  assert.ok(maxStep([...before.right, ...after.right]) <= ownStep * 1.05, 'no step');
  assert.ok(Math.abs(after.left[RAMP_FRAMES - 40]) > 0, 'fading, not cut');
  assertSilent(after.left.subarray(RAMP_FRAMES), 'left after the fade');
  assertSilent(after.right.subarray(RAMP_FRAMES), 'right after the fade');
  const states = w.rows().map((r) => [r.blocks, r.state, r.endedSerial]);
  assert.deepEqual(states.filter(([, state]) => state !== PLAYING), [[5, STOPPING, 0], [6, STOPPED, 5]]);
});

test('retire: a retired sound plays no new voice', () => {
  const w = new Worklet();
  w.sound(1, tone({seconds: 0.01}), RATE);
  w.voice({serial: 1});
  w.render(8);
  assert.equal(w.rows().at(-1).state, STOPPED);
  w.send({retire: 1});
  w.render(1);
  w.voice({serial: 2});
  const {left, right} = w.render(8);
  assertSilent(left, 'left');
  assertSilent(right, 'right');
  assert.deepEqual(w.rows().at(-1), {voice: 0, serial: 2, seekSerial: 0, frame: 0, state: STOPPED, endedSerial: 2,
                                     blocks: 10});
});

test('retire: a retired sound in a fade is heard to its end', () => {
  // As the page does it: the stop, then the retirement. A new sound of the
  // same size comes a quantum into the fade, which would take the memory
  // of a copy freed too soon.
  const run = (retire) => {
    const w = new Worklet();
    w.send({limiter: false});
    w.sound(1, tone(), RATE);
    w.voice({flags: LOOPING});
    w.render(4);
    w.voice({flags: LOOPING | STOP});
    if (retire) w.send({retire: 1});
    const first = w.render(1).left;
    w.sound(2, new Float32Array(RATE).fill(0.9), RATE);
    return Float32Array.from([...first, ...w.render(4).left]);
  };
  const kept = run(false), retired = run(true);
  assert.ok(rms(retired.subarray(QUANTUM, RAMP_FRAMES)) > 0.05, 'the fade is heard past its first quantum');
  assert.deepEqual(retired, kept);
});

test('close: the fades play out, then {closed} and silence', () => {
  const run = (close) => {
    const w = new Worklet();
    w.sound(1, tone(), RATE);
    w.voice({flags: LOOPING});
    w.render(8);
    w.voice({flags: LOOPING | STOP});
    if (close) w.send({close: true});
    return {w, out: w.render(10).left};
  };
  const open = run(false), closing = run(true);
  // The same fade to the last frame: a close cuts nothing.
  assert.deepEqual(closing.out, open.out);
  assert.ok(rms(closing.out.subarray(0, 100)) > 0.1, 'the fade is heard');
  assert.equal(open.w.closedIn(), -1);
  // {closed} once the fade's last frame has left, within a few quanta:
  // the fade and the limiter's delay end in the third after the close.
  const lastSound = closing.out.findLastIndex((s) => s !== 0);
  assert.ok(lastSound < RAMP_FRAMES + LIMITER_DELAY, `last sound at frame ${lastSound}`);
  const heard = 8 + Math.floor(lastSound / QUANTUM) + 1, closed = closing.w.closedIn();
  assert.ok(closed > heard && closed <= heard + 4, `{closed} in quantum ${closed}, the fade heard in ${heard}`);
  const later = closing.w.render(4);
  assertSilent(later.left, 'after {closed}');
  assert.equal(closing.w.posted.filter((m) => m.closed).length, 1, '{closed} once');
});

test('close: {closed} within a few quanta when nothing sounds', () => {
  const w = new Worklet();
  w.render(2);
  w.send({close: true});
  w.render(6);
  const closed = w.closedIn();
  assert.ok(closed > 2 && closed <= 6, `{closed} in quantum ${closed}`);
});

test('the input is mixed in, before the limiter', async (t) => {
  const cases = [
    {name: 'stereo', input: inputTone(500, 0.5, 750, 0.3), left: [500, 0.5], right: [750, 0.3]},
    {name: 'mono', input: (frame) => [inputTone(500, 0.5)(frame)[0]], left: [500, 0.5], right: [500, 0.5]},
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const w = new Worklet();
      const out = w.render(80, c.input);
      for (const [side, [hz, amplitude]] of [['left', c.left], ['right', c.right]]) {
        const steady = out[side].subarray(QUANTUM);
        assertNear(rms(steady), amplitude / Math.SQRT2, amplitude * 0.005, `${side} RMS`);
        assertNear(pitch(steady), hz, 10, `${side} pitch`);
      }
      assertSilent(out.left.subarray(0, LIMITER_DELAY), 'the limiter\'s delay');
    });
  }
  // A full-scale input and a loud voice together.
  for (const limiter of [true, false]) {
    await t.test(`full scale and a voice, limiter ${limiter ? 'on' : 'off'}`, () => {
      const w = new Worklet();
      w.send({limiter});
      w.sound(1, tone(), RATE);
      w.voice({volume: 1});
      const {left, right} = w.render(80, inputTone(500, 1.0));
      const most = Math.max(peak(left), peak(right));
      if (limiter) {
        assert.ok(most <= CEILING + 1e-6, `peak ${most} over the ceiling`);
        assert.ok(most > CEILING * 0.95, `peak ${most}: limited, not quietened`);
      } else {
        assert.ok(most > 0.999, `peak ${most}: only the clamp without the limiter`);
      }
    });
  }
});

test('close: the input fades out over 5 ms', () => {
  const input = inputTone(200, 0.5);
  const w = new Worklet();
  const before = w.render(8, input);
  w.send({close: true});
  const after = w.render(10, input);
  const ownStep = maxStep(input(0)[0]);
  assert.ok(maxStep([...before.left, ...after.left]) <= ownStep * 1.05, 'no step');
  const lastSound = after.left.findLastIndex((s) => s !== 0);
  assert.ok(lastSound > RAMP_FRAMES / 2, `faded, not cut (last sound at ${lastSound})`);
  assert.ok(lastSound < RAMP_FRAMES + LIMITER_DELAY, `last sound at frame ${lastSound}`);
  assertSilent(after.right.subarray(RAMP_FRAMES + LIMITER_DELAY), 'right after the fade');
  const closed = w.closedIn();
  assert.ok(closed > 8 + (lastSound >> 7) + 1 && closed <= 18, `{closed} in quantum ${closed}`);
});

test('the application\'s sound queued ahead plays in order; a quantum it came too late for is silent, counted, and its frames dropped', () => {
  // Frame t of the queued sound is t / 10000, so what plays says which
  // frame of the timeline it is.
  const frames = (from, count) => {
    const queue = new Float32Array(2 * count);
    for (let i = 0; i < count; i++) queue[2 * i] = queue[2 * i + 1] = (from + i) / 10000;
    return queue;
  };
  const w = new Worklet();
  w.send({limiter: false});
  w.send({applicationSound: true, generation: 7});
  w.send({queue: frames(0, 3 * QUANTUM)});
  const first = w.render(3);
  for (let i = 0; i < 3 * QUANTUM; i++) assert.ok(Math.abs(first.left[i] - i / 10000) < 1e-6, `frame ${i} in order`);
  // Nothing queued for the fourth quantum: silence, and counted.
  const dry = w.render(1);
  assertSilent(dry.left, 'the quantum the sound came too late for');
  // What then comes for that quantum is dropped; the next plays on time.
  w.send({queue: frames(3 * QUANTUM, 2 * QUANTUM)});
  const after = w.render(1);
  for (let i = 0; i < QUANTUM; i++) {
    const expected = (4 * QUANTUM + i) / 10000;
    assert.ok(Math.abs(after.left[i] - expected) < 1e-6, `frame ${4 * QUANTUM + i} on time, got ${after.left[i]}`);
  }
  w.render(3);  // to the next report with positions
  const last = w.reports().at(-1);
  assert.equal(last.generation, 7);
  assert.equal(last.played, 8 * QUANTUM);
  assert.ok(last.underruns >= 2, `underruns ${last.underruns}: the dry quantum and those after`);
  assert.ok(w.reports().some((m) => m.underruns === 1), 'one underrun counted for the one dry quantum');
});

test('settings that are not finite are taken as the desktop takes them', async (t) => {
  // The desktop's channel calls take NaN and infinities as 0: a volume of
  // 0 is silence, a pan of 0 the centre, a frequency of 0 holds still.
  const cases = [
    {name: 'NaN volume is silence', settings: {volume: NaN}, rms: 0},
    {name: 'infinite volume is silence', settings: {volume: Infinity}, rms: 0},
    {name: 'NaN pan is the centre', settings: {pan: NaN}, rms: HALF_VOLUME_RMS},
    {name: 'NaN frequency is silence', settings: {frequency: NaN}, rms: 0},
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const w = new Worklet();
      w.sound(1, tone(), RATE);
      w.voice(c.settings);
      const {left, right} = w.render(40);
      for (const [side, samples] of [['left', left], ['right', right]]) {
        assert.ok(samples.every(Number.isFinite), `${side} finite`);
        assertNear(rms(samples.subarray(QUANTUM)), c.rms, HALF_VOLUME_RMS * 0.005, `${side} RMS`);
      }
      // What comes after plays as ever.
      w.voice({serial: 2});
      const later = w.render(40).left.subarray(QUANTUM);
      assertNear(rms(later), HALF_VOLUME_RMS, HALF_VOLUME_RMS * 0.005, 'the next voice');
    });
  }
});

test('a sound that grows the mixer\'s memory is copied whole', () => {
  const w = new Worklet();
  w.render(1);  // the processor has its views of the memory as it was
  const memory = w.processor.exports.memory;
  const before = memory.buffer.byteLength;
  // 40 s, stereo: 15 MB.
  const mono = tone({seconds: 40});
  const samples = new Float32Array(mono.length * 2);
  for (let i = 0; i < mono.length; i++) samples[2 * i] = samples[2 * i + 1] = mono[i];
  w.sound(1, samples, RATE, 2);
  assert.ok(memory.buffer.byteLength > before, 'the memory grew');
  w.voice({seekFrame: mono.length - 48000, seekSerial: 1});
  const {left} = w.render(100);
  assertNear(rms(left.subarray(QUANTUM)), HALF_VOLUME_RMS, HALF_VOLUME_RMS * 0.005, 'RMS near the end');
});

// A module the processor cannot run: an empty one, and one that asks for
// an import the scope has not got.
const EMPTY_MODULE = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]);
const NEEDS_MEMORY = new Uint8Array([...EMPTY_MODULE, 0x02, 0x0f, 0x01, 0x03, ...Buffer.from('env'), 0x06,
                                     ...Buffer.from('memory'), 0x02, 0x00, 0x01]);

test('a mixer that cannot start says {failed}, is silent and throws nothing', async (t) => {
  const cases = [
    {name: 'not the mixer', options: {module: new WebAssembly.Module(EMPTY_MODULE)}},
    {name: 'an import it has not got', options: {module: new WebAssembly.Module(NEEDS_MEMORY)}},
    {name: 'no voices', options: {voices: 0}},
    // A page built apart from the worklet: a field more, or other flags.
    {name: 'a voice row longer than the mixer\'s', options: {layout: [LAYOUT[0] + 1, ...LAYOUT.slice(1)]}},
    {name: 'a report row shorter than the mixer\'s', options: {layout: [LAYOUT[0], LAYOUT[1] - 1, ...LAYOUT.slice(2)]}},
    {name: 'other flags', options: {layout: [...LAYOUT.slice(0, 2), 8, LOOPING, STOP]}},
    {name: 'no layout', options: {layout: undefined}},
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const w = new Worklet(c.options);
      assert.equal(w.posted.length, 1);
      assert.equal(typeof w.posted[0].failed, 'string');
      w.sound(1, tone(), RATE);
      w.voice({});
      w.send({limiter: false});
      w.send({retire: 1});
      const {left, right} = w.render(4, inputTone(500, 0.5));
      assertSilent(left, 'left');
      assertSilent(right, 'right');
      assert.equal(w.posted.length, 1, 'nothing more');
      w.send({close: true});
      w.render(1);
      assert.equal(w.closedIn(), 5, '{closed} in the next quantum');
    });
  }
});
