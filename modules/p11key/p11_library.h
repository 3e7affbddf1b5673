// Owners for a PKCS#11 library and its sessions: the loaded and initialised
// library (finalised and unloaded when it goes) and one open session (closed
// when it goes).
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "shared_library.h"
#include "pkcs11_header.h"

namespace p11key {

class Library {
 public:
  // Loads the library by its full path, takes its function list and
  // initialises it (letting it use OS threads and locks), with `initArgs`
  // as the arguments' reserved text when there are any. 0, or -300 when it
  // cannot be loaded, lacks C_GetFunctionList, or C_Initialize fails.
  static int open(const std::filesystem::path& path, const std::string& initArgs, std::unique_ptr<Library>& out);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  CK_FUNCTION_LIST* fn() const { return fn_; }
  const std::filesystem::path& path() const { return path_; }
  const std::string& initArgs() const { return initArgs_; }

 private:
  Library() = default;
  std::unique_ptr<vtmod::os::SharedLibrary> lib_;
  CK_FUNCTION_LIST* fn_ = nullptr;
  std::filesystem::path path_;
  std::string initArgs_;  // kept for the library's whole life: it may keep the pointer
  bool finalize_ = false;  // false when someone else in the process initialised it
};

class Session {
 public:
  Session() = default;
  Session(CK_FUNCTION_LIST* fn, CK_SESSION_HANDLE h) : fn_(fn), h_(h) {}
  Session(Session&& o) noexcept : fn_(o.fn_), h_(o.h_) { o.fn_ = nullptr; }
  Session& operator=(Session&& o) noexcept {
    if (this != &o) {
      close();
      fn_ = o.fn_, h_ = o.h_;
      o.fn_ = nullptr;
    }
    return *this;
  }
  ~Session() { close(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // A read-write session on `slot`: 0 or the mapped CK_RV.
  static int open(CK_FUNCTION_LIST* fn, CK_SLOT_ID slot, Session& out);
  explicit operator bool() const { return fn_ != nullptr; }
  CK_SESSION_HANDLE handle() const { return h_; }
  CK_FUNCTION_LIST* fn() const { return fn_; }
  void close() noexcept;

 private:
  CK_FUNCTION_LIST* fn_ = nullptr;
  CK_SESSION_HANDLE h_ = 0;
};

}  // namespace p11key
