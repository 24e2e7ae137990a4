// The page's capture worklet in node: the tree's own processor script
// (bin/duet-capture-worklet.js) in a context with what an
// AudioWorkletGlobalScope gives it, fed render quanta as the browser's
// audio thread feeds them, each sample saying its channel and frame
// (channel * 100000 + frame).
//
// Usage: node web_capture_worklet_test.js <bin folder>
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const vm = require('node:vm');

const bin = process.argv[2];
if (!bin) {
  console.error('usage: node web_capture_worklet_test.js <bin folder>');
  process.exit(2);
}
const processorScript = fs.readFileSync(path.join(bin, 'duet-capture-worklet.js'), 'utf8');
const QUANTUM = 128;

// A processor as the browser makes it, what it posts, and what each post
// handed over (a transferred buffer is the page's from then on).
class Worklet {
  constructor(options) {
    const posted = (this.posted = []), transferred = (this.transferred = []);
    let registered = null;
    class AudioWorkletProcessor {
      constructor() {
        this.port = {onmessage: null, postMessage: (message, transfer = []) => {
          posted.push(message);
          transferred.push(transfer);
        }};
      }
    }
    const scope = vm.createContext({
      AudioWorkletProcessor,
      registerProcessor: (name, processor) => {
        assert.equal(name, 'duet-capture');
        registered = processor;
      },
      ArrayBuffer,
      Float32Array,
      Math,
    });
    vm.runInContext(processorScript, scope, {filename: 'duet-capture-worklet.js'});
    this.processor = new registered({processorOptions: options});
    this.frame = 0;
  }

  // `quanta` quanta of `channels` channels; returns what process said.
  feed(quanta, channels) {
    const said = [];
    for (let q = 0; q < quanta; q++) {
      const input = [];
      for (let c = 0; c < channels; c++) {
        const data = new Float32Array(QUANTUM);
        for (let i = 0; i < QUANTUM; i++) data[i] = c * 100000 + this.frame + i;
        input.push(data);
      }
      said.push(this.processor.process([input], [[new Float32Array(QUANTUM)]], {}));
      this.frame += QUANTUM;
    }
    return said;
  }

  // Every frame posted so far, channel `c` of each batch, joined.
  frames(c) {
    return this.posted.flatMap((m) => Array.from(m.frames.subarray(c * m.count, (c + 1) * m.count)));
  }
}

function numbered(channel, count) {
  return Array.from({length: count}, (_, frame) => channel * 100000 + frame);
}

test('batches hold every frame in order, channel after channel', async (t) => {
  const cases = [
    {name: 'batches of whole quanta', channels: 2, batchFrames: 384, quanta: 9, batches: 3},
    {name: 'a batch that splits a quantum', channels: 2, batchFrames: 300, quanta: 7, batches: 2},
    {name: 'one channel', channels: 1, batchFrames: 128, quanta: 5, batches: 5},
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const w = new Worklet({channels: c.channels, batchFrames: c.batchFrames});
      assert.deepEqual(w.feed(c.quanta, c.channels), new Array(c.quanta).fill(true));
      assert.equal(w.posted.length, c.batches);
      for (const m of w.posted) assert.equal(m.count, c.batchFrames);
      for (let channel = 0; channel < c.channels; channel++)
        assert.deepEqual(w.frames(channel), numbered(channel, c.batches * c.batchFrames), `channel ${channel}`);
    });
  }
});

// Each batch is handed over and never written again: a page that reads it
// late (its thread was busy) reads what was heard.
test('a batch posted is the page\'s alone', () => {
  const w = new Worklet({channels: 2, batchFrames: 256});
  w.feed(2, 2);
  const first = w.posted[0].frames;
  assert.ok(w.transferred[0].length === 1 && w.transferred[0][0] === first.buffer, 'its buffer transferred');
  w.feed(6, 2);
  assert.equal(w.posted.length, 4);
  assert.ok(w.posted.every((m, i) => i === 0 || m.frames !== first), 'a new buffer for every batch');
  assert.deepEqual(Array.from(first.subarray(0, 256)), numbered(0, 256));
});

// Buffers the page gives back are filled again: a page that gives back
// each batch as it reads it gets every batch in one of the few buffers
// made at the start, and every frame still in order.
test('buffers given back are used again', () => {
  const w = new Worklet({channels: 1, batchFrames: 128});
  for (let q = 0; q < 20; q++) {
    w.feed(1, 1);
    const read = Array.from(w.posted[q].frames);
    assert.deepEqual(read, numbered(0, 128 * (q + 1)).slice(128 * q), `batch ${q}`);
    w.processor.port.onmessage({data: {recycle: w.posted[q].frames.buffer}});
  }
  const buffers = new Set(w.posted.map((m) => m.frames.buffer));
  assert.ok(buffers.size <= 4, `${buffers.size} buffers for 20 batches`);
});

test('no input posts nothing; a stop ends the processor', () => {
  const w = new Worklet({channels: 1, batchFrames: 128});
  assert.equal(w.processor.process([[]], [[new Float32Array(QUANTUM)]], {}), true);
  assert.equal(w.posted.length, 0);
  w.feed(1, 1);
  assert.equal(w.posted.length, 1);
  w.processor.port.onmessage({data: {stop: true}});
  assert.deepEqual(w.feed(3, 1), [false, false, false]);
  assert.equal(w.posted.length, 1);
});
