// The page's capture worklet (duet-capture-worklet.js beside the page): a
// processor on the browser's audio thread that copies what the microphone
// gives, one render quantum (128 frames) at a time, and posts it to the
// page's thread in batches (capture_keeper_web.js). Each batch is a copy
// of its own and messages wait in order, so a page that is busy for a
// while gets every frame late but whole; a script processor on the page's
// thread, whose few buffers the browser reuses, would hand it stale ones.
//
// Options: {channels, batchFrames}. The node's input is mixed to the
// channels by Web Audio's rules (channelCount, 'explicit').
// To the page: {frames: Float32Array, count}: `count` frames, planar, one
// channel after the other; the buffer is transferred.
// From the page: {recycle: ArrayBuffer}: a batch's buffer, read, given
// back to be filled again, so that the audio thread makes a new buffer
// only while the page holds every one it has (more while the page's thread
// is busy); {stop: true}: no more batches.

// Buffers made before the first quantum.
const FIRST_BUFFERS = 4;

class DuetCaptureProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.channels = o.channels;
    this.batchFrames = o.batchFrames;
    this.stopped = false;
    this.free = [];
    for (let i = 0; i < FIRST_BUFFERS; i++) this.free.push(new ArrayBuffer(this.channels * this.batchFrames * 4));
    this.batch = this.nextBatch();
    this.count = 0;
    this.port.onmessage = (event) => {
      if (event.data.recycle) this.free.push(event.data.recycle);
      if (event.data.stop) this.stopped = true;
    };
  }

  nextBatch() {
    const buffer = this.free.pop() || new ArrayBuffer(this.channels * this.batchFrames * 4);
    return new Float32Array(buffer);
  }

  process(inputs) {
    if (this.stopped) return false;
    const input = inputs[0];
    // No source connected (yet, or any more): nothing was heard.
    if (!input || input.length === 0) return true;
    const frames = input[0].length;
    let from = 0;
    while (from < frames) {
      const take = Math.min(frames - from, this.batchFrames - this.count);
      for (let c = 0; c < this.channels; c++) {
        this.batch.set(input[c].subarray(from, from + take), c * this.batchFrames + this.count);
      }
      this.count += take;
      from += take;
      if (this.count === this.batchFrames) this.post();
    }
    return true;
  }

  post() {
    const batch = this.batch;
    this.port.postMessage({frames: batch, count: this.count}, [batch.buffer]);
    this.batch = this.nextBatch();
    this.count = 0;
  }
}

registerProcessor('duet-capture', DuetCaptureProcessor);
