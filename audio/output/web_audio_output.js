// The page's side of the sound output (web_audio_output.cpp): a Web Audio
// context and a script processor that pulls one block of the mixer per
// callback, on the page's main thread (this emscripten has no audio
// worklets, and a processor needs no threads, shared memory or
// cross-origin isolation). The processor feeds a gain node, which closing
// ramps to zero over what the context already holds, so the end never
// clicks.
//
// The page may look at window.duetAudio: the context, the state it was
// made in (a page without a gesture yet gets a suspended one) and the
// number of blocks rendered.
mergeInto(LibraryManager.library, {
  duet_web_audio_open__deps: ['$autoResumeAudioContext'],
  duet_web_audio_open: function(rate, blockFrames, output) {
    // Node (the unit tests) has no Web Audio: no output there.
    if (typeof window === "undefined") return 0;
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return 0;
    var ctx;
    try {
      // The mixer's rate, asked for: otherwise the context runs at the
      // sound server's, and the browser converts either way.
      ctx = new AudioContextClass({latencyHint: 'interactive', sampleRate: rate});
    } catch (e) {
      return 0;
    }
    var processor = ctx.createScriptProcessor(blockFrames, 0, 2);
    var gain = ctx.createGain();
    var state = {ctx: ctx, processor: processor, gain: gain, open: true, blocks: 0, initialState: ctx.state};
    processor.onaudioprocess = function(event) {
      var left = event.outputBuffer.getChannelData(0), right = event.outputBuffer.getChannelData(1);
      var frames = left.length;
      var block = state.open ? _duet_web_audio_render(output, frames) : 0;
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
    // The first key, press or touch on the page resumes a suspended context.
    autoResumeAudioContext(ctx);
    var contexts = Module.duetAudioContexts || (Module.duetAudioContexts = []);
    contexts.push(state);
    window.duetAudio = state;
    return contexts.length;
  },

  duet_web_audio_close: function(context) {
    var state = Module.duetAudioContexts[context - 1];
    if (!state || !state.open) return;
    state.open = false;
    // From now on the processor gives silence; what it gave before is
    // still queued and fades out over 5 ms, then the context closes.
    var now = state.ctx.currentTime;
    state.gain.gain.setValueAtTime(1, now);
    state.gain.gain.linearRampToValueAtTime(0, now + 0.005);
    setTimeout(function() {
      state.processor.disconnect();
      state.ctx.close();
    }, 100);
  },
});
