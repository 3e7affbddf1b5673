// Who is calling the control, as the host that carries the call knows it.
// Every host fills in a CallerContext its own way (the COM shell from its
// site, the browser host from the extension's request, vartok-cli from
// --origin); core judges it in one place, at the member edge (admitCaller
// in core/member_edge.h), with one rule: a page whose addresses are not all
// allowed, or that cannot be read, gets -10006 and nothing is loaded.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vt {

// What applies to a page when the machine has no origin policy: the COM
// control answers every page (existing installations keep working); the
// browser host none.
enum class MissingPolicy { AllowAll, DenyAll };

struct CallerContext {
  enum class Kind {
    Local,  // local code: a local script, cscript, vartok-cli without --origin
    Page,   // a web page
  };
  Kind kind = Kind::Local;
  // For a page: the address (URL or serialised origin, UTF-8) of every
  // document between the page and the browser window, the calling page's
  // own first and the top-level window's last. Every one must be allowed.
  std::vector<std::string> addresses;
  // False when the host knows that a page calls but could not read all of
  // its addresses (or any): such a page is refused, policy or none.
  bool readable = true;
  MissingPolicy withoutPolicy = MissingPolicy::DenyAll;

  static CallerContext local() { return {}; }
  static CallerContext page(std::vector<std::string> addresses, MissingPolicy withoutPolicy) {
    CallerContext c;
    c.kind = Kind::Page;
    c.addresses = std::move(addresses);
    c.withoutPolicy = withoutPolicy;
    return c;
  }
  static CallerContext unreadablePage(MissingPolicy withoutPolicy) {
    CallerContext c = page({}, withoutPolicy);
    c.readable = false;
    return c;
  }

  bool isLocal() const { return kind == Kind::Local; }
  // The serialised origin of the calling page itself ("https://bank.example")
  // for a page that was admitted; nullopt for local code and for a page
  // whose own address names no origin.
  std::optional<std::string> pageOrigin() const;
};

// The source of a control object's CallerContext, asked afresh at each
// member that reaches a key or the system (a COM object's site can change
// between calls).
class Caller {
 public:
  virtual ~Caller() = default;
  virtual CallerContext context() = 0;
};

// A caller that is always the same, for hosts that know it in advance or set
// it before each call.
class FixedCaller final : public Caller {
 public:
  FixedCaller() = default;
  explicit FixedCaller(CallerContext c) : context_(std::move(c)) {}
  void set(CallerContext c) { context_ = std::move(c); }
  CallerContext context() override { return context_; }

 private:
  CallerContext context_;
};

}  // namespace vt
