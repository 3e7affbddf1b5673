// softkey-admin: sets up the software key's store for tests and demos.
// It plugs, unplugs, lists and wipes keys, and checks a signature value
// that the control returned for a key's requests.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "demo_ca.h"
#include "environment.h"
#include "key_store.h"
#include "sign_check.h"
#include "softkey_status.h"

using namespace softkey;

namespace {

const char kUsage[] =
    "usage: softkey-admin [--store DIR] COMMAND\n"
    "  where                        print the store folder\n"
    "  plug MEDIA-ID [CSP-NAME]     plug a key in (a new key is empty, with no PIN)\n"
    "  unplug MEDIA-ID              unplug a key (it keeps its contents)\n"
    "  list                         list the keys, plugged and unplugged\n"
    "  wipe MEDIA-ID | --all        destroy a key (or every key) for good\n"
    "  verify REQUESTS RANDOM SIGN  check a GetPubKeySignValue answer: REQUESTS is a\n"
    "                               file of PKCS#10 texts joined by \"||\", RANDOM the\n"
    "                               number signed, SIGN the hex text or @FILE\n"
    "  issue CA-DIR REQUEST OUT     the demo CA (made in CA-DIR on first use) issues a\n"
    "                               certificate for the PKCS#10 text in file REQUEST;\n"
    "                               OUT gets the base64 PKCS#7 holding it with its chain\n"
    "The store is DIR, else $VARTOK_SOFTKEY_STORE, else the per-user folder.\n";

int fail(const std::string& what, int code) {
  std::cerr << "softkey-admin: " << what << " (" << code << ")\n";
  return 1;
}

bool readWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void describe(KeyStore& store, const std::string& id, const char* where) {
  std::cout << id << "  " << where;
  TokenState state;
  if (std::string(where) == "plugged") {
    if (store.readToken(id, state) != code::kOk) {
      std::cout << "  (state file corrupt)\n";
      return;
    }
    std::vector<KeyObject> objects;
    const bool ok = store.readObjects(id, objects) == code::kOk;
    int certs = 0;
    for (const auto& o : objects) certs += o.certificate.empty() ? 0 : 1;
    std::cout << "  pin=" << (!state.hasPin ? "none" : state.triesLeft <= 0 ? "locked" : "set");
    if (ok) std::cout << "  keypairs=" << objects.size() << "  certificates=" << certs;
    else std::cout << "  (object files corrupt)";
    std::cout << "  csp=\"" << state.csp << "\"";
  }
  std::cout << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::filesystem::path> root = vtmod::os::environmentPath("VARTOK_SOFTKEY_STORE");
  if (!root) root = defaultStoreRoot();
  if (args.size() >= 2 && args[0] == "--store") {
    root = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return args.empty() ? 2 : 0;
  }
  if (!root) {
    std::cerr << "softkey-admin: no store folder: HOME is not set (or not absolute); "
                 "give --store DIR or VARTOK_SOFTKEY_STORE\n";
    return 1;
  }
  KeyStore store(*root);
  const std::string& cmd = args[0];
  try {
    if (cmd == "where" && args.size() == 1) {
      std::cout << root->string() << "\n";
      return 0;
    }
    if (cmd == "plug" && (args.size() == 2 || args.size() == 3)) {
      const int c = store.plug(args[1], args.size() == 3 ? args[2] : kDefaultCspName);
      if (c != code::kOk) return fail("cannot plug " + args[1], c);
      std::cout << "plugged " << args[1] << "\n";
      return 0;
    }
    if (cmd == "unplug" && args.size() == 2) {
      const int c = store.unplug(args[1]);
      if (c != code::kOk) return fail("cannot unplug " + args[1], c);
      std::cout << "unplugged " << args[1] << "\n";
      return 0;
    }
    if (cmd == "list" && args.size() == 1) {
      for (const auto& id : store.plugged()) describe(store, id, "plugged");
      for (const auto& id : store.unplugged()) describe(store, id, "unplugged");
      return 0;
    }
    if (cmd == "wipe" && args.size() == 2) {
      std::vector<std::string> ids;
      if (args[1] == "--all") {
        ids = store.plugged();
        for (const auto& id : store.unplugged()) ids.push_back(id);
      } else {
        ids.push_back(args[1]);
      }
      for (const auto& id : ids) {
        const int c = store.wipe(id);
        if (c != code::kOk) return fail("cannot wipe " + id, c);
        std::cout << "wiped " << id << "\n";
      }
      return 0;
    }
    if (cmd == "issue" && args.size() == 4) {
      std::string request, pkcs7, error;
      if (!readWhole(args[2], request)) return fail("cannot read " + args[2], 1);
      if (!issueFromDemoCa(args[1], request, pkcs7, error)) return fail(error, 1);
      std::ofstream out(args[3], std::ios::binary);
      out << pkcs7;
      if (!out.flush()) return fail("cannot write " + args[3], 1);
      std::cout << "issued a certificate; PKCS#7 in " << args[3] << "\n";
      return 0;
    }
    if (cmd == "verify" && args.size() == 4) {
      std::string requests, sign = args[3], error;
      if (!readWhole(args[1], requests)) return fail("cannot read " + args[1], 1);
      if (!sign.empty() && sign[0] == '@' && !readWhole(sign.substr(1), sign)) return fail("cannot read " + sign, 1);
      while (!sign.empty() && (sign.back() == '\n' || sign.back() == '\r' || sign.back() == ' ')) sign.pop_back();
      char* end = nullptr;
      const unsigned long random = std::strtoul(args[2].c_str(), &end, 0);
      if (!end || *end) return fail("RANDOM is not a number", 1);
      if (!checkSignValue(requests, static_cast<uint32_t>(random), sign, error)) {
        std::cout << "signature value: NOT verified: " << error << "\n";
        return 1;
      }
      std::cout << "signature value: verified\n";
      return 0;
    }
  } catch (const std::exception& e) {
    return fail(e.what(), 1);
  }
  std::cerr << kUsage;
  return 2;
}
