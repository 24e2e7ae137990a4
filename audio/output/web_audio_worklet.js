// The page's audio worklet (duet-mixer-worklet.js beside the page): a
// processor that renders the voices on the browser's audio thread, in the
// worklet mixer's WebAssembly instance (mixer/worklet_mixer.cpp, compiled
// on the page's thread and handed over in the processor's options), one
// render quantum at a time. So a press reaches the sound in the next
// quantum (128 frames), and nothing the page's thread does (drawing, a
// long frame) can make a block late.
//
// Messages from the page (web_audio_output.js), in the order posted:
//   {sound: id, frames, channels, rate, samples}  a sound, copied across once
//   {retire: id}                                  no voice starts on it again
//   {voice: Float64Array}  a voice's settings, a row whose places
//                   shared/worklet_wire.h names (carried whole: only the
//                   two modules know the fields)
//   {limiter: bool}
//   {master: volume}  the gain over every voice
//   {applicationSound: bool, generation}  the application's sound in the mix
//                   or not; its queue starts afresh
//   {queue: Float32Array}  the application's sound's next frames,
//                   interleaved stereo
//   {close: true}   the stops are posted: play their fades (and fade the
//                   input out), then be silent
// and to it:
//   {reports: Float64Array, blocks, sounding, played, underruns, generation,
//    output: Float32Array}
//                   rows of changed reports; while the application's sound
//                   is on, also how far its queue has played (and how often
//                   it ran dry) since that generation's restart; and what
//                   was played since the last message, interleaved stereo
//                   (for the page's spectrum), empty once the output has
//                   been silent long enough to clear it
//   {closed: true}  the fades have been heard (or the mixer could not start)
//   {failed: why}   the mixer could not start, or the page was built apart
//                   from it (its rows' layout is another): the page renders
//                   on its own thread
// The processor's options: the mixer's compiled module, its voices, and
// the page's layout of the rows (shared/worklet_wire.h), which must be the
// mixer's own.
// The application's own sound is rendered ahead on the page's thread and
// queued here: the page keeps it far enough ahead that its thread coming
// late does not starve the queue (web_audio_output.cpp).

// Frame-only report changes (a voice moving on) go back every so many
// quanta (about 11 ms at 48 kHz); starts, ends and seeks at once. With
// nothing to report, the count of blocks goes back now and then (the
// page frees a retired sound's copy by it).
const POSITION_QUANTA = 4;
const IDLE_QUANTA = 32;
// After close, quanta of silence rendered past the last fade before the
// page is told, so the fades have left the processor.
const SILENT_QUANTA_AFTER_CLOSE = 2;
// What was played goes back with the reports, at least every
// POSITION_QUANTA quanta while anything sounds, and until the page's tap
// (as long as its longest read, 16384 frames) holds silence only: the
// quantum a sound ends in counts as silent, so one more than that.
const OUTPUT_QUANTA = 32;
const SILENT_QUANTA_TO_CLEAR = 16384 / 128 + 1;

class DuetMixerProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.quanta = 0;
    this.generation = 0;
    this.closing = false;
    this.silentQuanta = 0;
    this.done = false;
    this.output = new Float32Array(OUTPUT_QUANTA * 128 * 2);
    this.outputFrames = 0;
    this.quietQuanta = SILENT_QUANTA_TO_CLEAR;
    this.port.onmessage = (event) => this.receive(event.data);
    try {
      this.instance = new WebAssembly.Instance(o.module, {env: stubs(o.module, 'env'), wasi_snapshot_preview1: stubs(o.module, 'wasi_snapshot_preview1')});
      this.exports = this.instance.exports;
      if (this.exports._initialize) this.exports._initialize();
      if (!this.exports.duet_worklet_start(o.voices, sampleRate)) throw new Error('no memory for the mixer');
      this.layout = this.wireLayout();
      if (String(o.layout) !== String(this.layout)) {
        throw new Error('the page and its worklet were built apart (their rows are ' + o.layout + ' and ' + this.layout + ')');
      }
    } catch (e) {
      this.exports = null;
      this.port.postMessage({failed: String(e)});
    }
  }

  // The rows' lengths and the flags' bits as the mixer was built with them.
  wireLayout() {
    const x = this.exports, at = x.duet_worklet_wire_layout() >> 2;
    return Array.from(new Int32Array(x.memory.buffer, at << 2, x.duet_worklet_wire_layout_length()));
  }

  // Views of the instance's memory, made again after it grows.
  floats() {
    const buffer = this.exports.memory.buffer;
    if (!this.f32 || this.f32.buffer !== buffer) {
      this.f32 = new Float32Array(buffer);
      this.f64 = new Float64Array(buffer);
    }
    return this.f32;
  }

  receive(m) {
    // A mixer that could not start is closed as soon as asked.
    if (m.close) this.closing = true;
    const x = this.exports;
    if (!x) return;
    if (m.voice !== undefined) {
      this.floats();
      this.f64.set(m.voice, x.duet_worklet_voice_row() >> 3);
      x.duet_worklet_voice();
    } else if (m.sound !== undefined) {
      const at = x.duet_worklet_staging(m.samples.length);
      if (at) {  // else no memory for it: its voices play nothing
        this.floats().set(m.samples, at >> 2);
        x.duet_worklet_sound(m.sound, m.frames, m.channels, m.rate);
      }
    } else if (m.retire !== undefined) {
      x.duet_worklet_retire(m.retire);
    } else if (m.limiter !== undefined) {
      x.duet_worklet_limiter(m.limiter ? 1 : 0);
    } else if (m.master !== undefined) {
      x.duet_worklet_master(m.master);
    } else if (m.queue !== undefined) {
      const at = x.duet_worklet_queue_space(m.queue.length / 2);
      if (at) {
        this.floats().set(m.queue, at >> 2);
        x.duet_worklet_queue_commit();
      }
    } else if (m.applicationSound !== undefined) {
      x.duet_worklet_application_sound(m.applicationSound ? 1 : 0);
      this.generation = m.generation;
    } else if (m.close) {
      x.duet_worklet_close();
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const x = this.exports;
    if (!x || this.done) {
      if (this.closing && !this.done) this.finish();
      return true;
    }
    const block = x.duet_worklet_render() >> 2;
    const f32 = this.floats(), left = out[0], right = out[1] || out[0];
    for (let i = 0; i < left.length; i++) {
      left[i] = f32[block + 2 * i];
      right[i] = f32[block + 2 * i + 1];
    }
    this.keepOutput(f32, block, left.length);
    this.quanta++;
    this.report();
    if (this.closing) {
      this.silentQuanta = x.duet_worklet_silent() ? this.silentQuanta + 1 : 0;
      if (this.silentQuanta > SILENT_QUANTA_AFTER_CLOSE) this.finish();
    }
    return true;
  }

  // The quantum just played, kept for the next message while the page's
  // tap has not yet heard enough silence.
  keepOutput(f32, block, frames) {
    this.quietQuanta = this.exports.duet_worklet_silent() ? this.quietQuanta + 1 : 0;
    if (this.quietQuanta > SILENT_QUANTA_TO_CLEAR || this.outputFrames + frames > this.output.length / 2) return;
    this.output.set(f32.subarray(block, block + 2 * frames), 2 * this.outputFrames);
    this.outputFrames += frames;
  }

  report() {
    const x = this.exports;
    const every = this.quanta % POSITION_QUANTA === 0;
    const rows = x.duet_worklet_reports(every ? 1 : 0);
    const queueing = x.duet_worklet_application_sound_on() !== 0;
    const playing = this.outputFrames > 0;
    if (rows === 0 && this.quanta % IDLE_QUANTA !== 0 && !((queueing || playing) && every)) return;
    this.floats();
    const at = x.duet_worklet_rows() >> 3;
    this.port.postMessage({
      reports: this.f64.slice(at, at + rows * this.layout[1]), blocks: x.duet_worklet_blocks(), sounding: x.duet_worklet_sounding(),
      played: x.duet_worklet_queue_played(), underruns: x.duet_worklet_queue_underruns(), generation: this.generation,
      output: this.output.slice(0, 2 * this.outputFrames),
    });
    this.outputFrames = 0;
  }

  finish() {
    this.done = true;
    this.port.postMessage({closed: true});
  }
}

// The module's imports: the worklet mixer makes no system calls (no files,
// no clock, no output), so each does nothing, but for an exit (an abort),
// which ends the processor.
function stubs(module, name) {
  const table = {};
  for (const i of WebAssembly.Module.imports(module)) {
    if (i.module !== name || i.kind !== 'function') continue;
    table[i.name] = i.name === 'proc_exit' ? (code) => { throw new Error('the mixer ended (' + code + ')'); } : () => 0;
  }
  return table;
}

registerProcessor('duet-mixer', DuetMixerProcessor);
