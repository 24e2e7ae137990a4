// The render call is real-time safe, shown rather than said: a busy scene
// (32 voices, streams among them, stops, steals, seeks and setting changes
// between blocks) is rendered with every allocation, free, lock and file
// call (read, write, open, stdio) of the rendering thread counted, and any
// one during DuetAudio_Render fails. So is a sound stream's output, whose
// blocks the listener's audioOut makes on a thread of the output's own and
// the render reads from their queue, and the kit's part of the input's,
// from the capture to audioIn.
//
// The counting replaces the allocator and the lock calls of this program:
// malloc and its kin here forward to glibc's own (__libc_malloc, ...), and
// operator new and delete, which libstdc++ builds on malloc, are replaced
// too; the pthread lock and wait calls forward to the next definition
// (dlsym RTLD_NEXT). Only the thread inside a watched region counts, so
// the streams' decoder threads go on allocating as they like. Under a
// sanitizer, which brings an allocator of its own, the test is skipped.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "audio_engine_streams.h"
#include "audio_engine_mix.h"
#include "audio_test_support.h"
#include "ofSoundStreamEnds.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DUET_WATCH_ALLOCATIONS 0
#else
#define DUET_WATCH_ALLOCATIONS 1
#endif

namespace {

thread_local bool watching = false;
std::atomic<int> allocations{0};
std::atomic<int> frees{0};
std::atomic<int> locks{0};
std::atomic<int> fileCalls{0};

[[maybe_unused]] void countIf(std::atomic<int>& counter) {
  if (watching) counter.fetch_add(1, std::memory_order_relaxed);
}

// The next definition of a lock call, looked up once. A constant-initialised
// atomic, not a function-local static, whose guard could itself lock.
template <typename Function>
[[maybe_unused]] Function next(std::atomic<Function>& slot, const char* name) {
  Function found = slot.load(std::memory_order_acquire);
  if (!found) {
    found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    slot.store(found, std::memory_order_release);
  }
  return found;
}

}  // namespace

#if DUET_WATCH_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* pointer);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
  countIf(allocations);
  return __libc_malloc(size);
}
void free(void* pointer) {
  if (pointer) countIf(frees);
  __libc_free(pointer);
}
void* calloc(size_t count, size_t size) {
  countIf(allocations);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  countIf(allocations);
  return __libc_realloc(pointer, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  countIf(allocations);
  return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
  countIf(allocations);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  countIf(allocations);
  void* pointer = __libc_memalign(alignment, size);
  if (!pointer) return ENOMEM;
  *out = pointer;
  return 0;
}

using MutexCall = int (*)(pthread_mutex_t*);
using CondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
using RwlockCall = int (*)(pthread_rwlock_t*);
std::atomic<MutexCall> nextMutexLock{nullptr}, nextMutexTrylock{nullptr};
std::atomic<CondWait> nextCondWait{nullptr};
std::atomic<CondTimedWait> nextCondTimedWait{nullptr};
std::atomic<RwlockCall> nextRdlock{nullptr}, nextWrlock{nullptr};

int pthread_mutex_lock(pthread_mutex_t* mutex) {
  countIf(locks);
  return next(nextMutexLock, "pthread_mutex_lock")(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex) {
  countIf(locks);
  return next(nextMutexTrylock, "pthread_mutex_trylock")(mutex);
}
int pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex) {
  countIf(locks);
  return next(nextCondWait, "pthread_cond_wait")(cond, mutex);
}
int pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* until) {
  countIf(locks);
  return next(nextCondTimedWait, "pthread_cond_timedwait")(cond, mutex, until);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
  countIf(locks);
  return next(nextRdlock, "pthread_rwlock_rdlock")(lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
  countIf(locks);
  return next(nextWrlock, "pthread_rwlock_wrlock")(lock);
}

// File calls: the system calls and the stdio entries a log line or a
// print would go through (stdio's own writes reach the kernel by glibc's
// internal calls, which no definition here replaces).
using WriteCall = ssize_t (*)(int, const void*, size_t);
using ReadCall = ssize_t (*)(int, void*, size_t);
using WritevCall = ssize_t (*)(int, const struct iovec*, int);
using OpenCall = int (*)(const char*, int, ...);
using FwriteCall = size_t (*)(const void*, size_t, size_t, FILE*);
using FputsCall = int (*)(const char*, FILE*);
using FflushCall = int (*)(FILE*);
using FopenCall = FILE* (*)(const char*, const char*);
std::atomic<WriteCall> nextWrite{nullptr};
std::atomic<ReadCall> nextRead{nullptr};
std::atomic<WritevCall> nextWritev{nullptr};
std::atomic<OpenCall> nextOpen{nullptr};
std::atomic<FwriteCall> nextFwrite{nullptr};
std::atomic<FputsCall> nextFputs{nullptr};
std::atomic<FflushCall> nextFflush{nullptr};
std::atomic<FopenCall> nextFopen{nullptr};

ssize_t write(int fd, const void* data, size_t size) {
  countIf(fileCalls);
  return next(nextWrite, "write")(fd, data, size);
}
ssize_t read(int fd, void* data, size_t size) {
  countIf(fileCalls);
  return next(nextRead, "read")(fd, data, size);
}
ssize_t writev(int fd, const struct iovec* parts, int count) {
  countIf(fileCalls);
  return next(nextWritev, "writev")(fd, parts, count);
}
int open(const char* path, int flags, ...) {
  countIf(fileCalls);
  return next(nextOpen, "open")(path, flags, 0644);
}
size_t fwrite(const void* data, size_t size, size_t count, FILE* file) {
  countIf(fileCalls);
  return next(nextFwrite, "fwrite")(data, size, count, file);
}
int fputs(const char* text, FILE* file) {
  countIf(fileCalls);
  return next(nextFputs, "fputs")(text, file);
}
int fflush(FILE* file) {
  countIf(fileCalls);
  return next(nextFflush, "fflush")(file);
}
FILE* fopen(const char* path, const char* mode) {
  countIf(fileCalls);
  return next(nextFopen, "fopen")(path, mode);
}
}  // extern "C"

void* operator new(size_t size) {
  countIf(allocations);
  if (void* pointer = __libc_malloc(size ? size : 1)) return pointer;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  countIf(allocations);
  return __libc_malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* pointer) noexcept {
  if (pointer) countIf(frees);
  __libc_free(pointer);
}
void operator delete[](void* pointer) noexcept { operator delete(pointer); }
void operator delete(void* pointer, size_t) noexcept { operator delete(pointer); }
void operator delete[](void* pointer, size_t) noexcept { operator delete(pointer); }
#endif

namespace duet::audio::test {
namespace {

struct Counts {
  int allocations = 0, frees = 0, locks = 0, files = 0;
  bool any() const { return allocations || frees || locks || files; }
};

std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << c.allocations << " allocations, " << c.frees << " frees, " << c.locks << " locks, " << c.files
             << " file calls";
}

// Runs `work` with this thread's allocations, frees, locks and file calls
// counted.
template <typename Work>
Counts watched(Work work) {
  const int a = allocations.load(), f = frees.load(), l = locks.load(), io = fileCalls.load();
  watching = true;
  work();
  watching = false;
  return {allocations.load() - a, frees.load() - f, locks.load() - l, fileCalls.load() - io};
}

class RealTimeRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DUET_WATCH_ALLOCATIONS) GTEST_SKIP() << "a sanitizer brings its own allocator";
  }
};

// The watch itself: a region that allocates, frees, locks and writes is
// seen to.
TEST_F(RealTimeRender, TheWatchSeesAllocationsFreesLocksAndFileCalls) {
  std::mutex mutex;
  const Counts counts = watched([&] {
    auto* vector = new std::vector<int>(1000, 7);
    void* block = std::malloc(64);
    asm volatile("" : : "g"(vector), "g"(block) : "memory");  // keep both
    std::free(block);
    delete vector;
    const std::lock_guard<std::mutex> hold(mutex);
    const int fd = ::open("/dev/null", O_WRONLY);
    const ssize_t written = ::write(fd, "x", 1);
    std::fputs("", stderr);
    asm volatile("" : : "g"(written) : "memory");
    ::close(fd);
  });
  EXPECT_GE(counts.allocations, 3);
  EXPECT_GE(counts.frees, 3);
  EXPECT_GE(counts.locks, 1);
  EXPECT_GE(counts.files, 3);
}

// 32 voices busy: looping samples, one-shots and two streams, started
// past the 32 (so the oldest are stolen), stopped, moved, paused and
// changed between blocks of uneven sizes, summed past the limiter's
// threshold, the limiter switched off and on again; every block's render
// watched.
TEST_F(RealTimeRender, ABusySceneRendersWithoutAllocatingFreeingOrLocking) {
  ScratchFolder folder;
  OfflineSystem system(32, kOutputRate, Limiter::on);
  DUET_SOUND* loop = system.load(writeTone(folder.path("loop.wav"), Tone{.hz = 440, .amplitude = 0.3}),
                                 DUET_SOFTWARE | DUET_LOOP_NORMAL);
  DUET_SOUND* shot = system.load(writeTone(folder.path("shot.wav"), Tone{.hz = 700, .amplitude = 0.3, .channels = 2}));
  DUET_SOUND* stream = system.load(writeTone(folder.path("stream.wav"), Tone{.hz = 330, .amplitude = 0.3}),
                                   DUET_SOFTWARE | DUET_CREATESTREAM | DUET_LOOP_NORMAL);
  DUET_SOUND* stereoStream = system.load(
      writeTone(folder.path("stereo_stream.wav"), Tone{.hz = 550, .amplitude = 0.3, .channels = 2, .frames = 20000}),
      DUET_SOFTWARE | DUET_CREATESTREAM);
  DUET_SOUND* sounds[] = {loop, shot, loop, stream, loop, stereoStream};

  std::vector<DUET_CHANNEL*> voices;
  std::vector<float> out(2 * 1024);
  const unsigned sizes[] = {512, 480, 1024, 64, 333, 1};
  int mostSounding = 0;
  for (int block = 0; block < 300; ++block) {
    // A stream has one voice at a time (a new play restarts it), so the
    // first 32 blocks start one voice of each stream and samples besides.
    DUET_SOUND* next = block < 30 ? sounds[block % 3 == 1 ? 1 : 0] : sounds[block % 6];
    if (block == 30) next = stream;
    if (block == 31) next = stereoStream;
    if (block < 48 || block % 3 == 0) voices.push_back(system.play(next, false));
    DUET_CHANNEL* some = voices[size_t(block * 7) % voices.size()];
    switch (block < 32 ? 0 : block % 5) {  // the first 32 blocks fill the system
      case 0: DuetAudio_Channel_SetVolume(some, 0.1f * float(block % 9)); break;
      case 1: DuetAudio_Channel_SetFrequency(some, 20000.0f + 900.0f * float(block % 13)); break;
      case 2: DuetAudio_Channel_Stop(some); break;
      case 3: DuetAudio_Channel_SetPosition(some, unsigned(block * 41) % 8000u, DUET_TIMEUNIT_PCM); break;
      case 4: DuetAudio_Channel_SetPaused(some, block % 10 == 4); break;
    }
    if (block % 50 == 40) {
      ASSERT_EQ(DuetAudio_SetLimiter(system.get(), block % 100 == 90), DUET_OK);
    }
    // The spectrum asked for (the output kept in its tap from then on) and
    // the master volume gliding.
    if (block % 40 == 20) {
      float bands[64];
      ASSERT_EQ(DuetAudio_GetSpectrum(system.get(), bands, 64), DUET_OK);
      ASSERT_EQ(DuetAudio_SetMasterVolume(system.get(), block % 80 == 20 ? 0.5f : 1.0f), DUET_OK);
    }
    ASSERT_EQ(DuetAudio_System_Update(system.get()), DUET_OK);
    ASSERT_EQ(DuetAudio_WaitForStreams(system.get()), DUET_OK);
    const unsigned frames = sizes[block % 6];
    DUET_RESULT rendered = DUET_OK;
    const Counts counts = watched([&] { rendered = DuetAudio_Render(system.get(), out.data(), frames); });
    ASSERT_EQ(rendered, DUET_OK);
    ASSERT_FALSE(counts.any()) << "block " << block << ": " << counts;
    mostSounding = std::max(mostSounding, system.sounding());
  }
  // The scene was as busy as the system allows, fade tails on top.
  EXPECT_GE(mostSounding, 32);
}

// A listener as an application writes one: a sine, through the form it
// overrides (the newest, or the oldest, which the kit's defaults reach).
class SineOut : public ofBaseSoundOutput {
 public:
  void audioOut(ofSoundBuffer& buffer) override {
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = float(0.3 * std::sin(phase += 0.05));
  }
  double phase = 0;
};
class OldSineOut : public ofBaseSoundOutput {
 public:
  void audioRequested(float* output, int bufferSize, int nChannels) override {
    for (int i = 0; i < bufferSize * nChannels; ++i) output[i] = float(0.3 * std::sin(phase += 0.05));
  }
  double phase = 0;
};
class LevelIn : public ofBaseSoundInput {
 public:
  void audioIn(ofSoundBuffer& buffer) override {
    for (size_t i = 0; i < buffer.size(); ++i) sum += double(buffer[i]) * buffer[i];
  }
  double sum = 0;
};

// Until the ticks stop moving for a while: an output rendered ahead has
// filled its queue to the lead and waits for the mix.
template <typename End>
void waitUntilStill(const End& end) {
  for (unsigned long long seen = ~0ull; seen != end.getTickCount();) {
    seen = end.getTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The output of a stream on a busy system, at the mix's rate and another:
// its blocks, asked of the listener on the output's own thread ahead of
// the mix, are read from the queue inside the render, every render
// watched; and a voice beside it, so the mix holds both.
TEST_F(RealTimeRender, AStreamsQueuedOutputIsMixedWithoutAllocatingLockingOrFileCalls) {
  ScratchFolder folder;
  DUET_SOUND* loop = nullptr;
  SineOut sine;
  OldSineOut oldSine;
  for (ofBaseSoundOutput* listener :
       {static_cast<ofBaseSoundOutput*>(&sine), static_cast<ofBaseSoundOutput*>(&oldSine)})
    for (int rate : {kOutputRate, 44100}) {
      OfflineSystem system(32, kOutputRate, Limiter::on);
      loop = system.load(writeTone(folder.path("loop.wav"), Tone{.hz = 440, .amplitude = 0.5}),
                         DUET_SOFTWARE | DUET_LOOP_NORMAL);
      system.play(loop);
      auto output = std::make_shared<ofSoundStreamOutput>(*listener, ofSoundStreamShape{2, 256, rate, 0});
      ASSERT_TRUE(output->attach(system.get(), 4096));
      waitUntilStill(*output);
      std::vector<float> out(2 * 1024);
      std::vector<float> first;
      for (unsigned frames : {1024u, 100u, 512u, 37u, 1024u, 256u}) {
        DUET_RESULT rendered = DUET_OK;
        const Counts counts = watched([&] { rendered = DuetAudio_Render(system.get(), out.data(), frames); });
        ASSERT_EQ(rendered, DUET_OK);
        ASSERT_FALSE(counts.any()) << rate << " Hz, " << frames << " frames: " << counts;
        if (first.empty()) first.assign(out.begin(), out.begin() + 2 * 256);
      }
      EXPECT_GE(output->getTickCount(), 16u);
      EXPECT_GT(peak(channelOf(first, 0)), 0.5);  // both heard
      output->detach();
    }
}

// The input's part: a recorded block handed to audioIn, as SDL's capture
// thread hands it over.
TEST_F(RealTimeRender, AStreamsInputDeliversWithoutAllocatingLockingOrFileCalls) {
  LevelIn level;
  auto input = std::make_shared<ofSoundStreamInput>(level, ofSoundStreamShape{2, 256, kOutputRate, 3});
  std::vector<float> recorded(2 * 256, 0.25f);
  for (int block = 0; block < 10; ++block) {
    const Counts counts = watched([&] { ofSoundStreamInput::deliver(input.get(), recorded.data(), 256, 2); });
    ASSERT_FALSE(counts.any()) << "block " << block << ": " << counts;
  }
  EXPECT_EQ(input->getTickCount(), 10u);
  EXPECT_NEAR(level.sum, 10 * 512 * 0.0625, 1e-6);
}

// What DuetAudio_GetSoundingVoices counts: the voices that still hold a
// sound when the block ends, fade tails included. With 32 voices under
// churn (each block stops one and starts another on its channel) it stays
// within the 32 and their tails; a voice stopped and faded out within one
// block (5 ms of fade, a block of 1024 frames at 48 kHz) is not counted.
TEST(SoundingVoices, AreThoseHoldingASoundAtTheBlocksEnd) {
  ScratchFolder folder;
  OfflineSystem system(32);
  DUET_SOUND* loop =
      system.load(writeTone(folder.path("loop.wav"), Tone{.amplitude = 0.1}), DUET_SOFTWARE | DUET_LOOP_NORMAL);
  std::vector<DUET_CHANNEL*> voices;
  for (int i = 0; i < 32; ++i) voices.push_back(system.play(loop));
  system.render(256);
  EXPECT_EQ(system.sounding(), 32);
  for (int block = 0; block < 64; ++block) {
    DuetAudio_Channel_Stop(voices[size_t(block) % 32]);
    voices[size_t(block) % 32] = system.play(loop);  // the freed channel
    system.render(128);                              // shorter than the fade: the stopped voice still fades
    EXPECT_GE(system.sounding(), 32) << "block " << block;
    EXPECT_LE(system.sounding(), 32 + 2) << "block " << block;
  }
  system.render(1024);
  EXPECT_EQ(system.sounding(), 32);  // every fade of the churn has ended
  for (DUET_CHANNEL* voice : voices) DuetAudio_Channel_Stop(voice);
  system.render(1024);
  EXPECT_EQ(system.sounding(), 0);
}

}  // namespace
}  // namespace duet::audio::test
