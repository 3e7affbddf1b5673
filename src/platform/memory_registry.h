// A registry of our own: an in-memory tree whose subkeys keep their insertion
// order and whose names compare without regard to ASCII case, like the
// Win32 registry's. It is Linux's system registry and a fake in unit tests.
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes, as on Windows.
//
// Every change and every read of an open hive takes the registry's lock. A
// process whose configuration is loaded seals the hive (seal): from then on
// it refuses every change, so nothing it holds can change under a reader,
// and readValues and visitSubkeys read it without the lock. Only clear()
// opens it again, which a process calls only while it serves no call.
#pragma once
#include <memory>
#include <string>

#include "platform/registry.h"

namespace vt {

class MemoryRegistry : public Registry {
 public:
  MemoryRegistry();
  ~MemoryRegistry() override;

  RegStatus createKey(Hive hive, std::u16string_view path, RegAccess access, std::unique_ptr<RegKey>& key) override;
  RegStatus openKey(Hive hive, std::u16string_view path, RegAccess access, std::unique_ptr<RegKey>& key) override;
  RegStatus deleteKey(Hive hive, std::u16string_view path) override;
  RegStatus deleteTree(Hive hive, std::u16string_view path) override;
  RegStatus readValues(Hive hive, std::u16string_view path, ValueRead* reads, std::size_t count) override;
  RegStatus visitSubkeys(Hive hive, std::u16string_view path, bool create, SubkeyVisitor& visitor) override;

  // A hive that refuses to create keys, as HKEY_LOCAL_MACHINE does for a
  // caller without the right to write there.
  void setReadOnly(Hive hive, bool readOnly);
  // Refuses every change to the hive from now on (kRegAccessDenied), and
  // reads it without the lock. HKEY_CLASSES_ROOT is sealed with
  // HKEY_LOCAL_MACHINE, of which it is a part.
  void seal(Hive hive);
  bool sealed(Hive hive) const;
  // Drops everything, and opens every hive again. Never while another
  // thread reads a sealed hive.
  void clear();

  struct Node;
  struct Shared;

 private:
  static int slot(Hive hive);
  // The node at `path`, or null; the caller holds the lock or the hive is sealed.
  const Node* find(Hive hive, std::u16string_view path) const;
  RegStatus open(Hive hive, std::u16string_view path, RegAccess access, bool create, std::unique_ptr<RegKey>& key);
  RegStatus remove(Hive hive, std::u16string_view path, bool tree);
  std::shared_ptr<Node> roots_[2];
  bool readOnly_[2] = {false, false};
  std::shared_ptr<Shared> shared_;  // the lock and the seals, which open keys share
};

// Loads a 'Windows Registry Editor Version 5.00' file (UTF-8, or UTF-16LE
// with its byte-order mark) into `registry`: [key] and [-key] sections,
// "name"="text", @="text", dword:, hex:, hex(N): and "name"=- lines, with
// backslash continuation; hex(7): is a REG_MULTI_SZ as regedit writes it
// (UTF-16LE strings, each ended by a NUL, the list by one more). False with a message naming the line when the text
// is malformed; what came before that line has been applied.
bool loadRegFile(Registry& registry, const std::string& fileBytes, std::string& error);
bool loadRegFileFromPath(Registry& registry, const std::string& path, std::string& error);

}  // namespace vt
