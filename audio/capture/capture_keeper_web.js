// The page's side of a capture (capture_keeper_web.cpp): the microphone
// the browser gives (getUserMedia, the default input or one by its
// deviceId), with its own processing turned off, in a Web Audio context
// of its own at the asked rate (the browser converts the device's), a
// media stream source feeding a script processor whose blocks, on the
// page's thread, are handed to the program's keeper in its planar
// staging; the keeper makes them into its own blocks.
//
// States go to the keeper as they change: running once the stream has
// started, missing when getUserMedia refuses (no permission, no device),
// lost when a track ends (the device went away, the permission was taken
// back). After close nothing calls the program: the tracks are stopped
// and the context closed at once.
//
// The page may look at window.duetCapture: the newest capture's context,
// the state it was made in, its state and the blocks it has taken.
mergeInto(LibraryManager.library, {
  $duetWebCapture__deps: ['$autoResumeAudioContext'],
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
      var ctx = state.ctx;
      state.stream = stream;
      var source = ctx.createMediaStreamSource(stream);
      // The processor mixes the stream to the asked channels (Web Audio's
      // rules: a mono microphone on every channel, stereo averaged to mono).
      var processor = ctx.createScriptProcessor(state.processorFrames, state.channels, 1);
      processor.onaudioprocess = function(event) {
        if (!state.open || state.state !== duetWebCapture.RUNNING) return;
        var input = event.inputBuffer, frames = input.length;
        var at = _duet_web_capture_staging(state.keeper, frames) >> 2;
        // Read after the call: the memory may have grown, and HEAPF32 with it.
        var heap = HEAPF32;
        for (var c = 0; c < state.channels; c++) heap.set(input.getChannelData(c), at + c * frames);
        state.blocks++;
        _duet_web_capture_take(state.keeper, frames);
      };
      // A processor runs only while it leads somewhere; its output is silence.
      source.connect(processor);
      processor.connect(ctx.destination);
      state.source = source;
      state.processor = processor;
      stream.getAudioTracks().forEach(function(track) {
        track.addEventListener('ended', function() { duetWebCapture.change(state, duetWebCapture.LOST); });
      });
      duetWebCapture.change(state, duetWebCapture.RUNNING);
    },

    shut: function(state) {
      if (state.stream) state.stream.getTracks().forEach(function(track) { track.stop(); });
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
  duet_web_capture_open: function(device, rate, channels, processorFrames, keeper) {
    if (!duetWebCapture.available()) return 0;
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    var ctx;
    try {
      ctx = new AudioContextClass({latencyHint: 'interactive', sampleRate: rate});
    } catch (e) {
      return 0;
    }
    var state = {ctx: ctx, keeper: keeper, channels: channels, processorFrames: processorFrames, open: true,
                 state: 0, blocks: 0, initialState: ctx.state};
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
    // The first key, press or touch on the page resumes a suspended context.
    autoResumeAudioContext(ctx);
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
