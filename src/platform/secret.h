// Secrets (PINs, keys): built in place from what carries them (a BSTR, an
// 8-bit conversion, a prompt's answer), never copied, wiped with
// OPENSSL_cleanse when they go or grow. Storage is always on the heap and
// never smaller than kMinUnits, so no short-string buffer ever holds a PIN.
// Every unit past size() is zero.
#pragma once
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

#include <openssl/crypto.h>

namespace vt {

template <class Char>
class Secret {
 public:
  static constexpr std::size_t kMinUnits = 64;

  Secret() = default;
  Secret(const Char* p, std::size_t n) { append(p, n); }
  // n zero units, for code that writes into data().
  explicit Secret(std::size_t n) { resize(n); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& o) noexcept : p_(o.p_), size_(o.size_), cap_(o.cap_) { o.p_ = nullptr, o.size_ = o.cap_ = 0; }
  Secret& operator=(Secret&& o) noexcept {
    if (this != &o) {
      release();
      p_ = o.p_, size_ = o.size_, cap_ = o.cap_;
      o.p_ = nullptr, o.size_ = o.cap_ = 0;
    }
    return *this;
  }
  ~Secret() { release(); }

  static constexpr std::size_t maxSize() noexcept { return (static_cast<std::size_t>(-1) / sizeof(Char)) / 2; }

  // Room for n units and the terminator; the old storage is wiped before it
  // is freed. Throws std::bad_alloc (also for n past maxSize()).
  void reserve(std::size_t n) {
    if (n > maxSize()) throw std::bad_alloc();
    if (n < size_) n = size_;  // never below what it holds
    if (p_ && n < cap_) return;
    const std::size_t cap = n + 1 < kMinUnits ? kMinUnits : n + 1;
    Char* p = new Char[cap]();
    const std::size_t size = size_;
    if (p_) {
      std::memcpy(p, p_, size * sizeof(Char));
      release();
    }
    p_ = p, size_ = size, cap_ = cap;
  }
  void append(const Char* p, std::size_t n) {
    if (n > maxSize() - size_) throw std::bad_alloc();
    if (size_ + n + 1 > cap_) {
      // Appending a part of itself: the source moves with the storage.
      const bool own = p_ && p >= p_ && p < p_ + cap_;
      const std::size_t offset = own ? static_cast<std::size_t>(p - p_) : 0;
      reserve(size_ + n > 2 * cap_ ? size_ + n : 2 * cap_);
      if (own) p = p_ + offset;
    }
    if (n) std::memmove(p_ + size_, p, n * sizeof(Char));
    size_ += n;
    p_[size_] = Char();
  }
  void assign(const Char* p, std::size_t n) {
    if (p_ && p >= p_ && p < p_ + cap_) {  // a part of itself
      std::memmove(p_, p, n * sizeof(Char));
      resize(n);
      return;
    }
    clear();
    append(p, n);
  }
  void push_back(Char c) { append(&c, 1); }
  // Grows zero-filled or shrinks (wiping the cut tail); for conversions
  // that write into data() directly.
  void resize(std::size_t n) {
    reserve(n);
    if (n < size_) OPENSSL_cleanse(p_ + n, (size_ - n) * sizeof(Char));
    size_ = n;
    p_[size_] = Char();
  }
  void clear() noexcept {
    if (p_) OPENSSL_cleanse(p_, cap_ * sizeof(Char));
    size_ = 0;
  }

  Char* data() noexcept { return p_; }
  const Char* data() const noexcept { return p_; }
  // Always NUL-terminated; "" when nothing was ever stored.
  const Char* c_str() const noexcept {
    static const Char kEmpty[1] = {};
    return p_ ? p_ : kEmpty;
  }
  // A view for the length of a call; never kept, never copied into a string.
  std::basic_string_view<Char> view() const noexcept { return {c_str(), size_}; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  bool operator==(const Secret& o) const noexcept {
    return size_ == o.size_ && (size_ == 0 || CRYPTO_memcmp(p_, o.p_, size_ * sizeof(Char)) == 0);
  }

 private:
  void release() noexcept {
    if (!p_) return;
    OPENSSL_cleanse(p_, cap_ * sizeof(Char));
    delete[] p_;
    p_ = nullptr, size_ = cap_ = 0;
  }

  Char* p_ = nullptr;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
};

using SecretText = Secret<char>;       // 8-bit (ANSI or UTF-8) PIN text
using SecretWide = Secret<char16_t>;   // UTF-16 PIN text, as a BSTR carries it
using SecretBytes = Secret<unsigned char>;  // key material

}  // namespace vt
