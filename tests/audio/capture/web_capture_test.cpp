// A page's capture (capture/capture_keeper_web.{cpp,js}) in node, against
// a stand-in of the browser below it, put on node's global object for each
// case: getUserMedia, whose answer each case gives when it chooses; the
// Web Audio context with its media stream source and script processor,
// whose blocks the case feeds, each sample saying its channel and frame
// (channel * 100000 + frame); the tracks; the page the first gesture
// comes from.
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_engine_streams.h"

// clang-format off
EM_JS(void, fake_browser_install, (), {
  var fake = {calls: [], contexts: [], processors: [], listeners: []};
  function Context(options) {
    this.sampleRate = options.sampleRate;
    this.state = 'suspended';
    fake.contexts.push(this);
  }
  Context.prototype.resume = function() {
    this.state = 'running';
    return Promise.resolve();
  };
  Context.prototype.addEventListener = function() {};
  Context.prototype.close = function() { this.state = 'closed'; };
  Context.prototype.createMediaStreamSource = function(stream) {
    return {stream: stream, connect: function() {}, disconnect: function() {}};
  };
  Context.prototype.createScriptProcessor = function(frames, inputs, outputs) {
    var processor = {frames: frames, inputs: inputs, disconnected: false, onaudioprocess: null,
                     connect: function() {}, disconnect: function() { processor.disconnected = true; }};
    fake.processors.push(processor);
    return processor;
  };
  function mediaDevicesAsked(constraints) {
    var call = {constraints: constraints};
    fake.calls.push(call);
    var chain = {then: function(ok) { call.ok = ok; return chain; }, catch: function(no) { call.no = no; return chain; }};
    return chain;
  }
  var target = {addEventListener: function(type, listener) { fake.listeners.push({type: type, listener: listener}); },
                removeEventListener: function() {}};
  globalThis.window = {AudioContext: Context, addEventListener: target.addEventListener};
  globalThis.document = {addEventListener: target.addEventListener, removeEventListener: target.removeEventListener,
                         getElementById: function() { return null; }};
  Object.defineProperty(globalThis, 'navigator', {value: {mediaDevices: {getUserMedia: mediaDevicesAsked}},
                                                  configurable: true, writable: true});
  globalThis.fakeBrowser = fake;
});

// A page with audio worklets: each context's addModule waits for the
// case's answer (fake_module_loaded), and the capture's worklet node keeps
// what it was made with and what its port was sent.
EM_JS(void, fake_browser_add_worklets, (), {
  var fake = fakeBrowser;
  fake.modules = [];
  fake.nodes = [];
  fake.warnings = [];
  // A promise that settles when the case says, at once: the case's calls
  // are synchronous, and so is what follows them.
  function pending() {
    var waiting = [], settled = null;
    var p = {
      then: function(ok, no) {
        var next = pending();
        var run = function() {
          var handler = settled.ok ? ok : no;
          if (!handler) { settled.ok ? next.resolve(settled.value) : next.reject(settled.value); return; }
          next.resolve(handler(settled.value));
        };
        if (settled) run(); else waiting.push(run);
        return next;
      },
      resolve: function(value) { settled = {ok: true, value: value}; waiting.forEach(function(run) { run(); }); },
      reject: function(value) { settled = {ok: false, value: value}; waiting.forEach(function(run) { run(); }); },
    };
    return p;
  }
  window.AudioContext.prototype.audioWorklet = null;
  var Context = window.AudioContext;
  window.AudioContext = function(options) {
    Context.call(this, options);
    var loading = pending();
    fake.modules.push(loading);
    this.audioWorklet = {addModule: function(url) { loading.url = url; return loading; }};
  };
  window.AudioContext.prototype = Context.prototype;
  globalThis.AudioWorkletNode = function(context, name, options) {
    var node = this;
    node.name = name;
    node.options = options;
    node.disconnected = false;
    node.port = {onmessage: null, sent: [], postMessage: function(m) { node.port.sent.push(m); }};
    node.connect = function() {};
    node.disconnect = function() { node.disconnected = true; };
    fake.nodes.push(node);
  };
  fake.warn = console.warn;
  console.warn = function(text) { fake.warnings.push(String(text)); };
});

// Context `context`'s worklet script loaded (or not).
EM_JS(void, fake_module_loaded, (int context, int loaded), {
  var loading = fakeBrowser.modules[context];
  if (loaded) loading.resolve(undefined); else loading.reject(new Error('404'));
});
// `batches` batches of `frames` frames, posted by worklet node `node` and
// delivered one after another, as a page that was busy gets them; frames
// numbered from `first`.
EM_JS(void, fake_post_batches, (int node, int batches, int frames, int first), {
  var n = fakeBrowser.nodes[node], channels = n.options.processorOptions.channels;
  for (var b = 0; b < batches; b++) {
    var data = new Float32Array(channels * frames);
    for (var c = 0; c < channels; c++)
      for (var f = 0; f < frames; f++) data[c * frames + f] = c * 100000 + first + b * frames + f;
    if (n.port.onmessage) n.port.onmessage({data: {frames: data, count: frames}});
  }
});
EM_JS(void, fake_node_options, (int node, char* out, int size), {
  var n = fakeBrowser.nodes[node];
  stringToUTF8(JSON.stringify({name: n.name, options: n.options}), out, size);
});
EM_JS(int, fake_nodes, (), { return fakeBrowser.nodes.length; });
// How many buffers the page gave back to worklet node `node`.
EM_JS(int, fake_node_recycled, (int node), {
  return fakeBrowser.nodes[node].port.sent.filter(function(m) { return m.recycle !== undefined; }).length;
});
EM_JS(int, fake_processors, (), { return fakeBrowser.processors.length; });
// What closing left of worklet node `node`: 1 disconnected, 2 told to stop,
// 4 its port no longer heard.
EM_JS(int, fake_node_shut, (int node), {
  var n = fakeBrowser.nodes[node], shut = 0;
  if (n.disconnected) shut |= 1;
  if (n.port.sent.some(function(m) { return m.stop === true; })) shut |= 2;
  if (!n.port.onmessage) shut |= 4;
  return shut;
});
EM_JS(void, fake_warnings, (char* out, int size), {
  stringToUTF8(fakeBrowser.warnings.join('\n'), out, size);
});

EM_JS(void, fake_browser_remove, (), {
  if (fakeBrowser.warn) console.warn = fakeBrowser.warn;
  delete globalThis.AudioWorkletNode;
  delete globalThis.window;
  delete globalThis.document;
  delete globalThis.navigator;
  delete globalThis.fakeBrowser;
});

// The browser's answer to getUserMedia call `call`: a stream of one track,
// or a refusal.
EM_JS(void, fake_grant, (int call), {
  var track = {stopped: false, ended: [], readyState: 'live', stop: function() { track.stopped = true; },
               addEventListener: function(type, listener) { if (type === 'ended') track.ended.push(listener); }};
  var c = fakeBrowser.calls[call];
  c.track = track;
  try {
    c.ok({getAudioTracks: function() { return [track]; }, getTracks: function() { return [track]; }});
  } catch (e) {
    c.no(e);
  }
});
EM_JS(void, fake_refuse, (int call), { fakeBrowser.calls[call].no({name: 'NotAllowedError'}); });
EM_JS(void, fake_end_track, (int call), {
  var track = fakeBrowser.calls[call].track;
  track.readyState = 'ended';
  track.ended.forEach(function(listener) { listener(); });
});
EM_JS(void, fake_gesture, (), {
  fakeBrowser.listeners.filter(function(l) { return l.type === 'mousedown'; }).forEach(function(l) { l.listener({}); });
});
// One block of `frames` frames into processor `processor`, its frames
// numbered from `first`; nothing when the processor takes no more.
EM_JS(void, fake_feed, (int processor, int frames, int first), {
  var p = fakeBrowser.processors[processor];
  if (!p.onaudioprocess) return;
  var channels = [];
  for (var c = 0; c < p.inputs; c++) {
    var data = new Float32Array(frames);
    for (var f = 0; f < frames; f++) data[f] = c * 100000 + first + f;
    channels.push(data);
  }
  p.onaudioprocess({inputBuffer: {length: frames, getChannelData: function(c) { return channels[c]; }}});
});
EM_JS(void, fake_constraints, (int call, char* out, int size), {
  stringToUTF8(JSON.stringify(fakeBrowser.calls[call].constraints), out, size);
});
EM_JS(int, fake_calls, (), { return fakeBrowser.calls.length; });
EM_JS(int, fake_context_rate, (int context), { return fakeBrowser.contexts[context].sampleRate; });
EM_JS(int, fake_context_running, (int context), { return fakeBrowser.contexts[context].state === 'running' ? 1 : 0; });
EM_JS(int, fake_processor_shape, (int processor), {
  var p = fakeBrowser.processors[processor];
  return p.frames * 100 + p.inputs;
});
// What closing left behind of getUserMedia call `call` (and its context)
// and processor `processor`: 1 the context closed, 2 the track stopped, 4
// the processor disconnected.
EM_JS(int, fake_shut, (int call, int processor), {
  var c = fakeBrowser.calls[call], p = fakeBrowser.processors[processor], shut = 0;
  if (fakeBrowser.contexts[call].state === 'closed') shut |= 1;
  if (c.track && c.track.stopped) shut |= 2;
  if (p && p.disconnected) shut |= 4;
  return shut;
});
// clang-format on

namespace duet::audio::test {
namespace {

// What the callbacks saw, on the page's one thread.
struct Received {
  std::vector<float> samples;
  std::vector<unsigned> blockFrames;
  std::vector<int> states;
  DUET_CAPTURE* closeOnFirstBlock = nullptr;
  static void block(void* user, float* samples, unsigned frames, int channels) {
    auto& r = *static_cast<Received*>(user);
    r.samples.insert(r.samples.end(), samples, samples + size_t(frames) * size_t(channels));
    r.blockFrames.push_back(frames);
    if (r.closeOnFirstBlock) DuetAudio_CloseCapture(std::exchange(r.closeOnFirstBlock, nullptr));
  }
  static void state(void* user, int state) { static_cast<Received*>(user)->states.push_back(state); }
};

class WebCapture : public ::testing::Test {
 protected:
  void SetUp() override { fake_browser_install(); }
  void TearDown() override { fake_browser_remove(); }

  DUET_CAPTURE* open(const char* device, int rate, int channels, unsigned frames) {
    DUET_CAPTURE* capture = nullptr;
    EXPECT_EQ(
        DuetAudio_OpenCapture(device, rate, channels, frames, Received::block, Received::state, &received, &capture),
        DUET_OK);
    return capture;
  }
  static int stateOf(DUET_CAPTURE* capture) {
    int state = -1;
    EXPECT_EQ(DuetAudio_GetCaptureState(capture, 0, &state), DUET_OK);
    return state;
  }
  static std::string constraints(int call) {
    char text[512] = {};
    fake_constraints(call, text, sizeof text);
    return text;
  }

  Received received;
};

// Three processor blocks of 1024 frames make ten blocks of 300 (72 frames
// carried over), interleaved, frame after frame in order; after close no
// block comes, and the tracks, the processor and the context are done with.
TEST_F(WebCapture, HandsOnBlocksOfTheAskedSizeWhateverTheProcessorsSize) {
  DUET_CAPTURE* capture = open(nullptr, 44100, 2, 300);
  EXPECT_EQ(stateOf(capture), DUET_CAPTURE_OPENING);
  EXPECT_EQ(
      constraints(0),
      R"({"audio":{"echoCancellation":false,"noiseSuppression":false,"autoGainControl":false,"channelCount":2}})");
  EXPECT_EQ(fake_context_rate(0), 44100);
  fake_grant(0);
  EXPECT_EQ(stateOf(capture), DUET_CAPTURE_RUNNING);
  EXPECT_EQ(fake_processor_shape(0), 1024 * 100 + 2);
  for (int b = 0; b < 3; ++b) fake_feed(0, 1024, b * 1024);
  ASSERT_EQ(received.blockFrames, std::vector<unsigned>(10, 300));
  for (size_t frame = 0; frame < 3000; ++frame)
    for (size_t c = 0; c < 2; ++c)
      ASSERT_EQ(received.samples[frame * 2 + c], float(c * 100000 + frame)) << "frame " << frame << " channel " << c;
  ASSERT_EQ(DuetAudio_CloseCapture(capture), DUET_OK);
  EXPECT_EQ(fake_shut(0, 0), 1 | 2 | 4);
  fake_feed(0, 1024, 3072);
  EXPECT_EQ(received.blockFrames.size(), 10u);
  EXPECT_EQ(received.states, (std::vector<int>{DUET_CAPTURE_RUNNING}));
}

// A refusal is a missing device, told once; a track that ends is a lost
// one, and what was gathered before it is not delivered. Neither is asked
// for again.
TEST_F(WebCapture, ARefusalIsMissingAndAnEndedTrackLost) {
  DUET_CAPTURE* refused = open(nullptr, 48000, 1, 256);
  fake_refuse(0);
  EXPECT_EQ(stateOf(refused), DUET_CAPTURE_MISSING);
  EXPECT_EQ(received.states, (std::vector<int>{DUET_CAPTURE_MISSING}));
  DuetAudio_CloseCapture(refused);

  received = Received{};
  DUET_CAPTURE* lost = open(nullptr, 48000, 1, 256);
  fake_grant(1);
  fake_feed(0, 1000, 0);
  fake_end_track(1);
  fake_feed(0, 1024, 1000);
  EXPECT_EQ(stateOf(lost), DUET_CAPTURE_LOST);
  EXPECT_EQ(received.states, (std::vector<int>{DUET_CAPTURE_RUNNING, DUET_CAPTURE_LOST}));
  EXPECT_EQ(received.blockFrames, std::vector<unsigned>(3, 256));
  EXPECT_EQ(fake_calls(), 2);
  DuetAudio_CloseCapture(lost);
}

// The page's list names the default input, which opens the default; any
// other name is a device's id, asked for exactly.
TEST_F(WebCapture, ListsTheDefaultsAndOpensADeviceByItsId) {
  DUET_DEVICE_INFO devices[4] = {};
  int count = 0;
  ASSERT_EQ(DuetAudio_GetDevices(devices, 4, &count), DUET_OK);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(devices[0].name, "Default output");
  EXPECT_EQ(devices[0].iscapture * 10 + devices[0].isdefault, 1);
  EXPECT_STREQ(devices[1].name, "Default input");
  EXPECT_EQ(devices[1].iscapture * 10 + devices[1].isdefault, 11);
  DUET_CAPTURE* byDefault = open(devices[1].name, 48000, 1, 256);
  DUET_CAPTURE* byId = open("c0ffee", 48000, 1, 256);
  EXPECT_EQ(constraints(0).find("deviceId"), std::string::npos);
  EXPECT_NE(constraints(1).find(R"("deviceId":{"exact":"c0ffee"})"), std::string::npos) << constraints(1);
  DuetAudio_CloseCapture(byDefault);
  DuetAudio_CloseCapture(byId);
}

// The context starts with the first gesture; a capture closed before the
// browser answered stops the tracks it gives later and tells nothing; one
// closed by its own callback delivers nothing more.
TEST_F(WebCapture, ResumesOnAGestureAndClosesAtAnyPoint) {
  DUET_CAPTURE* early = open(nullptr, 48000, 1, 256);
  EXPECT_EQ(fake_context_running(0), 0);
  fake_gesture();
  EXPECT_EQ(fake_context_running(0), 1);
  DuetAudio_CloseCapture(early);
  fake_grant(0);
  EXPECT_EQ(fake_shut(0, -1), 1 | 2);
  EXPECT_TRUE(received.states.empty());

  DUET_CAPTURE* itself = open(nullptr, 48000, 1, 256);
  received.closeOnFirstBlock = itself;
  fake_grant(1);
  fake_feed(0, 1024, 0);
  EXPECT_EQ(received.blockFrames, std::vector<unsigned>(1, 256));
  EXPECT_EQ(fake_shut(1, 0), 1 | 2 | 4);
}

class WebCaptureWorklet : public WebCapture {
 protected:
  void SetUp() override {
    WebCapture::SetUp();
    fake_browser_add_worklets();
  }
  static std::string nodeOptions(int node) {
    char text[1024] = {};
    fake_node_options(node, text, sizeof text);
    return text;
  }
  static std::string warnings() {
    char text[1024] = {};
    fake_warnings(text, sizeof text);
    return text;
  }
};

// The worklet's batches (blocks of 300 asked: three quanta, 384 frames),
// delivered late and all at once as a busy page gets them, make blocks of
// the asked size, frame after frame in order, each batch's buffer given
// back once read. Running once both the microphone and the worklet's
// script are there; after close the node is told to stop and is no longer
// heard.
TEST_F(WebCaptureWorklet, ReadsThroughTheWorkletEveryFrameInOrder) {
  DUET_CAPTURE* capture = open(nullptr, 48000, 2, 300);
  fake_grant(0);
  EXPECT_EQ(stateOf(capture), DUET_CAPTURE_OPENING);
  fake_module_loaded(0, 1);
  EXPECT_EQ(stateOf(capture), DUET_CAPTURE_RUNNING);
  ASSERT_EQ(fake_nodes(), 1);
  EXPECT_EQ(fake_processors(), 0);
  EXPECT_EQ(nodeOptions(0),
            R"({"name":"duet-capture","options":{"numberOfInputs":1,"numberOfOutputs":1,"outputChannelCount":[1],)"
            R"("channelCount":2,"channelCountMode":"explicit","channelInterpretation":"speakers",)"
            R"("processorOptions":{"channels":2,"batchFrames":384}}})");
  fake_post_batches(0, 10, 384, 0);
  ASSERT_EQ(received.blockFrames, std::vector<unsigned>(12, 300));
  EXPECT_EQ(fake_node_recycled(0), 10);
  for (size_t frame = 0; frame < 3600; ++frame)
    for (size_t c = 0; c < 2; ++c)
      ASSERT_EQ(received.samples[frame * 2 + c], float(c * 100000 + frame)) << "frame " << frame << " channel " << c;
  ASSERT_EQ(DuetAudio_CloseCapture(capture), DUET_OK);
  EXPECT_EQ(fake_node_shut(0), 1 | 2 | 4);
  EXPECT_EQ(fake_shut(0, -1), 1 | 2);
  fake_post_batches(0, 1, 384, 3840);
  EXPECT_EQ(received.blockFrames.size(), 12u);
  EXPECT_TRUE(warnings().empty()) << warnings();
}

// A worklet script that does not load leaves the capture to a script
// processor, said once on the console; a track that ended while the script
// loaded is lost, not running.
TEST_F(WebCaptureWorklet, FallsBackToTheProcessorAndSeesATrackThatEndedMeanwhile) {
  DUET_CAPTURE* fallen = open(nullptr, 48000, 1, 256);
  fake_grant(0);
  fake_module_loaded(0, 0);
  EXPECT_EQ(stateOf(fallen), DUET_CAPTURE_RUNNING);
  EXPECT_EQ(fake_nodes(), 0);
  fake_feed(0, 1024, 0);
  EXPECT_EQ(received.blockFrames, std::vector<unsigned>(4, 256));
  EXPECT_EQ(warnings(), "Duet: no audio worklet for the capture (Error: 404); it reads on the page's thread");
  DuetAudio_CloseCapture(fallen);

  received = Received{};
  DUET_CAPTURE* ended = open(nullptr, 48000, 1, 256);
  fake_grant(1);
  fake_end_track(1);
  fake_module_loaded(1, 1);
  EXPECT_EQ(stateOf(ended), DUET_CAPTURE_LOST);
  EXPECT_EQ(received.states, (std::vector<int>{DUET_CAPTURE_LOST}));
  DuetAudio_CloseCapture(ended);
}

}  // namespace
}  // namespace duet::audio::test
