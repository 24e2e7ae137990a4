// The floats of a sound decoded whole, in memory of the C allocator's, so
// that the buffer can grow and be trimmed by realloc: for a large buffer
// glibc moves its pages (mremap) instead of copying them, and pages not
// written yet take no memory. A decode that grows its buffer in steps and
// trims it to what it decoded then peaks at about what it decoded, where a
// vector's growth and its shrink_to_fit each copy, holding two buffers at
// once. Elsewhere (Windows, a browser page) realloc may copy, and a step of
// growth then holds both for a moment.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace duet::audio {

class SampleBuffer {
 public:
  SampleBuffer() = default;
  explicit SampleBuffer(const std::vector<float>& copied) {
    if (!reserve(copied.size())) return;
    std::copy(copied.begin(), copied.end(), data_);
    size_ = copied.size();
  }
  ~SampleBuffer() { std::free(data_); }
  SampleBuffer(SampleBuffer&& other) noexcept { swap(other); }
  SampleBuffer& operator=(SampleBuffer&& other) noexcept {
    SampleBuffer gone(std::move(*this));
    swap(other);
    return *this;
  }
  SampleBuffer(const SampleBuffer&) = delete;
  SampleBuffer& operator=(const SampleBuffer&) = delete;

  const float* data() const { return data_; }
  float* data() { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  const float& operator[](size_t i) const { return data_[i]; }

  // Room for `floats` in all, the ones held kept (none dropped: at least
  // size()). False, and the buffer as it was, when memory runs out.
  bool reserve(size_t floats) {
    floats = std::max({floats, size_, size_t(1)});
    if (floats > SIZE_MAX / sizeof(float)) return false;
    void* moved = std::realloc(data_, floats * sizeof(float));
    if (!moved) return false;
    data_ = static_cast<float*>(moved);
    capacity_ = floats;
    return true;
  }
  // The first `floats` become the buffer's (at most capacity()); those
  // added hold whatever was written there.
  void setSize(size_t floats) { size_ = std::min(floats, capacity_); }
  // Gives back the room past size().
  void trim() { reserve(size_); }

 private:
  void swap(SampleBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  float* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace duet::audio
