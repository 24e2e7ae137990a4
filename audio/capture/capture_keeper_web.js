// The page's side of a capture (capture_keeper_web.cpp): the microphone
// the browser gives (getUserMedia, the default input or one by its
// deviceId), with its own processing turned off, in a Web Audio context
// of its own at the asked rate (the browser converts the device's), a
// media stream source feeding one of
// - the capture worklet (duet-capture-worklet.js beside the page,
//   web_capture_worklet.js), which copies each render quantum on the
//   browser's audio thread and posts batches to the page's thread: a busy
//   page gets them late but whole;
// - a script processor on the page's thread, where the page has no
//   worklets (not a secure context, or Module.duetAudioWorklet = false) or
//   the worklet could not start. After the page's thread was held for a
//   while, Chromium hands it reused buffers for a time (a tone captured
//   that way broke in some 24 blocks after a busy second; through the
//   worklet, in none).
// Either way its blocks, on the page's thread, are handed to the program's
// keeper in its planar staging; the keeper makes them into its own blocks.
//
// States go to the keeper as they change: running once the stream has
// started, missing when getUserMedia refuses (no permission, no device),
// lost when a track ends (the device went away, the permission was taken
// back). After close nothing calls the program: the tracks are stopped
// and the context closed at once.
//
// The page may look at window.duetCapture: the newest capture's context,
// the state it was made in, its state, the way it reads ('worklet' or
// 'processor') and the blocks it has taken.
mergeInto(LibraryManager.library, {
  $duetWebCapture__deps: ['$duetKeepAudioRunning'],
  $duetWebCapture: {
    // The keeper's states (CaptureKeeper::State).
    RUNNING: 1,
    MISSING: 2,
    LOST: 3,

    available: function() {
      return typeof navigator !== 'undefined' && !!navigator.mediaDevices &&
          typeof navigator.mediaDevices.getUserMedia === 'function' && typeof window !== 'undefined' &&
          !!(window.AudioContext || window.webkitAudioContext);
    },

    change: function(state, to) {
      if (!state.open || state.state === to) return;
      state.state = to;
      _duet_web_capture_changed(state.keeper, to);
    },

    start: function(state, stream) {
      state.stream = stream;
      state.source = state.ctx.createMediaStreamSource(stream);
      if (!state.worklet) {
        duetWebCapture.startProcessor(state);
        return;
      }
      state.worklet.then(function(failure) {
        if (!state.open) return;
        if (failure === null) duetWebCapture.startWorklet(state);
        else duetWebCapture.fallBack(state, failure);
      });
    },

    fallBack: function(state, why) {
      console.warn('Duet: no audio worklet for the capture (' + why + '); it reads on the page\'s thread');
      duetWebCapture.startProcessor(state);
    },

    // Running, unless a track has ended meanwhile; lost when one ends.
    running: function(state) {
      var tracks = state.stream.getAudioTracks();
      tracks.forEach(function(track) {
        track.addEventListener('ended', function() { duetWebCapture.change(state, duetWebCapture.LOST); });
      });
      var ended = tracks.some(function(track) { return track.readyState === 'ended'; });
      duetWebCapture.change(state, ended ? duetWebCapture.LOST : duetWebCapture.RUNNING);
    },

    // A block of `frames` frames to the keeper, channel `c` of it in
    // `channel(c)`.
    take: function(state, frames, channel) {
      if (!state.open || state.state !== duetWebCapture.RUNNING) return;
      var at = _duet_web_capture_staging(state.keeper, frames) >> 2;
      // Read after the call: the memory may have grown, and HEAPF32 with it.
      var heap = HEAPF32;
      for (var c = 0; c < state.channels; c++) heap.set(channel(c), at + c * frames);
      state.blocks++;
      _duet_web_capture_take(state.keeper, frames);
    },

    startWorklet: function(state) {
      var node;
      // The node mixes the stream to the asked channels, as the processor does.
      try {
        node = new AudioWorkletNode(state.ctx, 'duet-capture', {
          numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1],
          channelCount: state.channels, channelCountMode: 'explicit', channelInterpretation: 'speakers',
          processorOptions: {channels: state.channels, batchFrames: state.batchFrames},
        });
      } catch (e) {
        duetWebCapture.fallBack(state, e);
        return;
      }
      node.port.onmessage = function(event) {
        var batch = event.data.frames, frames = event.data.count;
        duetWebCapture.take(state, frames, function(c) { return batch.subarray(c * frames, (c + 1) * frames); });
        // Read: the worklet fills it again.
        node.port.postMessage({recycle: batch.buffer}, [batch.buffer]);
      };
      state.node = node;
      duetWebCapture.read(state, node, 'worklet');
    },

    startProcessor: function(state) {
      // The processor mixes the stream to the asked channels (Web Audio's
      // rules: a mono microphone on every channel, stereo averaged to mono).
      var processor = state.ctx.createScriptProcessor(state.processorFrames, state.channels, 1);
      processor.onaudioprocess = function(event) {
        var input = event.inputBuffer;
        duetWebCapture.take(state, input.length, function(c) { return input.getChannelData(c); });
      };
      state.processor = processor;
      duetWebCapture.read(state, processor, 'processor');
    },

    // The source into `reader`, which runs only while it leads somewhere
    // (its output is silence).
    read: function(state, reader, mode) {
      state.source.connect(reader);
      reader.connect(state.ctx.destination);
      state.mode = mode;
      duetWebCapture.running(state);
    },

    shut: function(state) {
      if (state.stream) state.stream.getTracks().forEach(function(track) { track.stop(); });
      if (state.node) {
        state.node.port.onmessage = null;
        state.node.port.postMessage({stop: true});
        state.node.disconnect();
      }
      if (state.processor) {
        state.processor.onaudioprocess = null;
        state.processor.disconnect();
      }
      if (state.source) state.source.disconnect();
      if (state.ctx.state !== 'closed') state.ctx.close();
    },
  },

  duet_web_capture_available__deps: ['$duetWebCapture'],
  duet_web_capture_available: function() { return duetWebCapture.available() ? 1 : 0; },

  // Returns the capture's number, or 0 when the page can give none (node,
  // the unit tests; a page that is not a secure context has no
  // navigator.mediaDevices).
  duet_web_capture_open__deps: ['$duetWebCapture'],
  duet_web_capture_open: function(device, rate, channels, processorFrames, batchFrames, keeper) {
    if (!duetWebCapture.available()) return 0;
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    var ctx;
    try {
      ctx = new AudioContextClass({latencyHint: 'interactive', sampleRate: rate});
    } catch (e) {
      return 0;
    }
    var state = {ctx: ctx, keeper: keeper, channels: channels, processorFrames: processorFrames,
                 batchFrames: batchFrames, open: true, state: 0, blocks: 0, initialState: ctx.state};
    // Worklets exist in secure contexts only (https, localhost); a page
    // may also turn them down (Module.duetAudioWorklet = false). The
    // worklet's script loads while the browser asks for the microphone;
    // its promise gives null, or why it failed.
    if (ctx.audioWorklet && typeof AudioWorkletNode === 'function' && Module['duetAudioWorklet'] !== false) {
      state.worklet = ctx.audioWorklet.addModule(locateFile('duet-capture-worklet.js')).then(
          function() { return null; }, function(e) { return String(e); });
    }
    // The sound as the microphone hears it: a meter or a recorder wants no
    // echo cancelling, noise suppression or gain control in between.
    var audio = {echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: channels};
    var name = UTF8ToString(device);
    if (name) audio.deviceId = {exact: name};
    navigator.mediaDevices.getUserMedia({audio: audio}).then(function(stream) {
      if (!state.open) {
        stream.getTracks().forEach(function(track) { track.stop(); });
        return;
      }
      duetWebCapture.start(state, stream);
    }).catch(function() {
      // Refused, no such device, none at all, or a stream this context
      // cannot take: the program says so once.
      if (state.stream) state.stream.getTracks().forEach(function(track) { track.stop(); });
      duetWebCapture.change(state, duetWebCapture.MISSING);
    });
    // A press, key or touch resumes a context that does not run
    // (web_audio_resume.js).
    duetKeepAudioRunning(state);
    var captures = Module.duetCaptures || (Module.duetCaptures = []);
    captures.push(state);
    window.duetCapture = state;
    return captures.length;
  },

  duet_web_capture_close__deps: ['$duetWebCapture'],
  duet_web_capture_close: function(capture) {
    var state = Module.duetCaptures[capture - 1];
    if (!state || !state.open) return;
    state.open = false;
    duetWebCapture.shut(state);
  },
});
