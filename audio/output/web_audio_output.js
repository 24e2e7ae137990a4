// The page's side of the sound output (web_audio_output.cpp): a Web Audio
// context at the mixer's rate and, in it, one of
// - the audio worklet (duet-mixer-worklet.js and duet-mixer.wasm beside
//   duet.js; web_audio_worklet.js, mixer/worklet_mixer.cpp), to which the
//   program's posts travel as messages and from which its reports come
//   back. Until the worklet has started, messages wait here in order. The
//   application's own sound, when there is one, is rendered here between
//   frames and events, ahead of the worklet, and queued there.
// - a script processor that pulls one block of the program's mixer per
//   callback, on the page's main thread, where the page has no worklets
//   (not a secure context) or the worklet could not start. It feeds a gain
//   node, which closing ramps to zero over what the context already holds,
//   so the end never clicks.
//
// The page may look at window.duetAudio: the context, the state it was
// made in (a page without a gesture yet gets a suspended one), the way it
// renders ('worklet' or 'processor'), the number of blocks rendered (by
// the processor, or as the worklet last said) and, with the worklet, how
// often the application's own sound came too late for it.
mergeInto(LibraryManager.library, {
  $duetWebAudio__deps: ['$duetKeepAudioRunning'],
  $duetWebAudio: {
    // The processor path: blocks of the program's mixer.
    startProcessor: function(state) {
      var ctx = state.ctx;
      var processor = ctx.createScriptProcessor(state.blockFrames, 0, 2);
      var gain = ctx.createGain();
      processor.onaudioprocess = function(event) {
        var left = event.outputBuffer.getChannelData(0), right = event.outputBuffer.getChannelData(1);
        var frames = left.length;
        var block = state.open ? _duet_web_audio_render(state.output, frames) : 0;
        if (!block) {
          left.fill(0);
          right.fill(0);
          return;
        }
        // Read after the call: the memory may have grown, and HEAPF32 with it.
        var heap = HEAPF32, at = block >> 2;
        for (var i = 0; i < frames; i++) {
          left[i] = heap[at + 2 * i];
          right[i] = heap[at + 2 * i + 1];
        }
        state.blocks++;
      };
      processor.connect(gain);
      gain.connect(ctx.destination);
      state.mode = 'processor';
      state.processor = processor;
      state.gain = gain;
    },

    startWorklet: function(state, voices) {
      var ctx = state.ctx;
      var mixer = fetch(locateFile('duet-mixer.wasm'), {credentials: 'same-origin'}).then(function(response) {
        if (!response.ok) throw new Error('duet-mixer.wasm: ' + response.status);
        return response.arrayBuffer();
      }).then(function(bytes) { return WebAssembly.compile(bytes); });
      Promise.all([ctx.audioWorklet.addModule(locateFile('duet-mixer-worklet.js')), mixer]).then(function(done) {
        if (!state.open) return;
        var node = new AudioWorkletNode(ctx, 'duet-mixer', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
          processorOptions: {module: done[1], voices: voices, layout: duetWebAudio.layout()},
        });
        node.port.onmessage = function(event) { duetWebAudio.receive(state, event.data); };
        node.onprocessorerror = function() { duetWebAudio.lose(state, 'the worklet stopped'); };
        state.node = node;
        var waiting = state.waiting;
        state.waiting = null;
        waiting.forEach(function(m) { node.port.postMessage(m.message, m.transfer); });
        node.connect(ctx.destination);
      }).catch(function(e) { duetWebAudio.lose(state, e); });
    },

    // The rows' layout (shared/worklet_wire.h) as the program was built
    // with it: their lengths and the flags' bits.
    layout: function() {
      if (!duetWebAudio.wire) {
        var at = _duet_web_audio_wire_layout() >> 2;
        duetWebAudio.wire = Array.from(HEAP32.subarray(at, at + _duet_web_audio_wire_layout_length()));
      }
      return duetWebAudio.wire;
    },

    send: function(state, message, transfer) {
      if (state.node) state.node.port.postMessage(message, transfer || []);
      else if (state.waiting) state.waiting.push({message: message, transfer: transfer || []});
    },

    receive: function(state, m) {
      if (m.closed) {
        duetWebAudio.shut(state);
      } else if (m.failed) {
        duetWebAudio.lose(state, m.failed);
      } else if (m.reports && state.open) {
        state.blocks = m.blocks;
        state.underruns = m.underruns;
        var rows = m.reports.length / duetWebAudio.layout()[1];
        HEAPF64.set(m.reports, _duet_web_audio_report_rows(state.output, rows) >> 3);
        _duet_web_audio_take_reports(state.output, rows, m.blocks, m.sounding);
        _duet_web_audio_queue_progress(state.output, m.played, m.underruns, m.generation);
        if (m.output && m.output.length) {
          var frames = m.output.length / 2;
          HEAPF32.set(m.output, _duet_web_audio_output_frames(state.output, frames) >> 2);
          _duet_web_audio_take_output(state.output, frames);
        }
      }
    },

    withoutWorklet: function(why) {
      console.warn('Duet: no audio worklet (' + why + '); the sound renders on the page\'s thread');
    },

    // The worklet is no way to render: the program's mixer renders on the
    // page's thread from its newest settings.
    lose: function(state, why) {
      if (state.mode !== 'worklet' || !state.open) return;
      duetWebAudio.withoutWorklet(why);
      if (state.node) state.node.disconnect();
      state.node = null;
      state.waiting = null;
      _duet_web_audio_relay_lost(state.output);
      duetWebAudio.startProcessor(state);
    },

    // After the last fade has left the worklet, the device still holds
    // what the context gave it: the context closes a little later.
    shut: function(state) {
      if (state.shut) return;
      state.shut = true;
      setTimeout(function() {
        if (state.node) state.node.disconnect();
        if (state.processor) state.processor.disconnect();
        state.ctx.close();
      }, 100);
    },
  },

  duet_web_audio_open__deps: ['$duetWebAudio'],
  duet_web_audio_open: function(rate, blockFrames, output) {
    // Node (the unit tests) has no Web Audio: no output there.
    if (typeof window === "undefined") return 0;
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return 0;
    var ctx;
    try {
      // The mixer's rate, asked for: otherwise the context runs at the
      // sound server's, and the browser converts either way. The shortest
      // output buffer the browser has (10 ms here), unless the page asks
      // for more (Module.duetAudioLatency, in seconds): Chromium on Linux
      // runs the worklet on a thread without real-time priority, which a
      // heavily loaded machine may make miss a 10 ms buffer now and then.
      ctx = new AudioContextClass({latencyHint: Module['duetAudioLatency'] || 'interactive', sampleRate: rate});
    } catch (e) {
      return 0;
    }
    var state = {ctx: ctx, output: output, blockFrames: blockFrames, open: true, blocks: 0, initialState: ctx.state};
    // Worklets exist in secure contexts only (https, localhost); a page
    // may also turn them down (Module.duetAudioWorklet = false).
    if (ctx.audioWorklet && typeof AudioWorkletNode === 'function' && Module['duetAudioWorklet'] !== false) {
      state.mode = 'worklet';
      state.waiting = [];
    } else {
      if (Module['duetAudioWorklet'] !== false) duetWebAudio.withoutWorklet('not a secure context');
      duetWebAudio.startProcessor(state);
    }
    // A press, key or touch resumes a context that does not run
    // (web_audio_resume.js).
    duetKeepAudioRunning(state);
    var contexts = Module.duetAudioContexts || (Module.duetAudioContexts = []);
    contexts.push(state);
    window.duetAudio = state;
    return contexts.length;
  },

  duet_web_audio_has_worklet: function(context) {
    return Module.duetAudioContexts[context - 1].mode === 'worklet' ? 1 : 0;
  },

  duet_web_audio_start_worklet__deps: ['$duetWebAudio'],
  duet_web_audio_start_worklet: function(context, voices) {
    var state = Module.duetAudioContexts[context - 1];
    if (state.mode === 'worklet' && state.open) duetWebAudio.startWorklet(state, voices);
  },

  duet_web_audio_sound__deps: ['$duetWebAudio'],
  duet_web_audio_sound: function(context, id, samples, floats, frames, channels, rate) {
    var state = Module.duetAudioContexts[context - 1];
    var copy = HEAPF32.slice(samples >> 2, (samples >> 2) + floats);
    duetWebAudio.send(state, {sound: id, frames: frames, channels: channels, rate: rate, samples: copy}, [copy.buffer]);
  },

  duet_web_audio_retire__deps: ['$duetWebAudio'],
  duet_web_audio_retire: function(context, id) {
    duetWebAudio.send(Module.duetAudioContexts[context - 1], {retire: id});
  },

  duet_web_audio_voice__deps: ['$duetWebAudio'],
  // A voice's settings: a row whose places shared/worklet_wire.h names,
  // carried whole.
  duet_web_audio_voice: function(context, row) {
    var fields = duetWebAudio.layout()[0];
    duetWebAudio.send(Module.duetAudioContexts[context - 1], {voice: HEAPF64.slice(row >> 3, (row >> 3) + fields)});
  },

  duet_web_audio_limiter__deps: ['$duetWebAudio'],
  duet_web_audio_limiter: function(context, enabled) {
    duetWebAudio.send(Module.duetAudioContexts[context - 1], {limiter: enabled !== 0});
  },

  duet_web_audio_master__deps: ['$duetWebAudio'],
  duet_web_audio_master: function(context, volume) {
    duetWebAudio.send(Module.duetAudioContexts[context - 1], {master: volume});
  },

  duet_web_audio_application_sound__deps: ['$duetWebAudio'],
  duet_web_audio_application_sound: function(context, on, generation) {
    duetWebAudio.send(Module.duetAudioContexts[context - 1], {applicationSound: on !== 0, generation: generation});
  },

  duet_web_audio_queue__deps: ['$duetWebAudio'],
  duet_web_audio_queue: function(context, frames, count) {
    var copy = HEAPF32.slice(frames >> 2, (frames >> 2) + 2 * count);
    duetWebAudio.send(Module.duetAudioContexts[context - 1], {queue: copy}, [copy.buffer]);
  },

  duet_web_audio_close__deps: ['$duetWebAudio'],
  duet_web_audio_close: function(context) {
    var state = Module.duetAudioContexts[context - 1];
    if (!state || !state.open) return;
    state.open = false;
    if (state.mode === 'worklet') {
      // The stops are posted: the worklet plays their fades and says so.
      // A context that never ran (no gesture yet) or a worklet not yet
      // started has nothing to fade.
      duetWebAudio.send(state, {close: true});
      if (!state.node || state.ctx.state !== 'running') duetWebAudio.shut(state);
      else setTimeout(function() { duetWebAudio.shut(state); }, 300);
      return;
    }
    // From now on the processor gives silence; what it gave before is
    // still queued and fades out over 5 ms, then the context closes.
    var now = state.ctx.currentTime;
    state.gain.gain.setValueAtTime(1, now);
    state.gain.gain.linearRampToValueAtTime(0, now + 0.005);
    duetWebAudio.shut(state);
  },
});
