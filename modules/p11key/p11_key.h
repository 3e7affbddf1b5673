// What the PKCS#11 key does for each export, over an initialised library,
// the sessions kept between calls and a PIN source given to it. The exports
// (p11key_exports.cpp) add the buffer rules of the module interface.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "key_pairs.h"
#include "p11_library.h"
#include "p11_objects.h"
#include "p11_settings.h"
#include "caller_key.h"
#include "pin_prompt.h"

namespace p11key {

// 0 with the PIN in `pin`, or -200 when none is to be had. `label` is the
// token's, for the prompt to name.
using PinSource = std::function<int(const std::string& mediaId, const std::string& label, vtmod::PinUse use,
                                    const char* operation, vt::SecretText& pin)>;

// A session kept open between calls, per token serial. Logged out and
// closed when it goes. A token's login is the whole process's (PKCS#11 logs
// an application in, not a session), so it is kept for one caller at a
// time: the one who gave the PIN.
struct KeptSession {
  CK_SLOT_ID slot = 0;
  vtmod::CallerKey caller;
  Session session;
  bool loggedIn = false;
  // The library may still hold a signature open on it (it would not end
  // one): no later C_SignInit can succeed, so it goes at the call's end.
  bool signatureOpen = false;
  KeptSession() = default;
  KeptSession(KeptSession&&) = default;
  KeptSession& operator=(KeptSession&&) = default;
  ~KeptSession() {
    if (session && loggedIn) session.fn()->C_Logout(session.handle());
  }
};
using KeptSessions = std::map<std::string, KeptSession>;

class P11Key {
 public:
  // `caller`: whose login this key uses and keeps (a page's origin, or local
  // code). A login another caller left on a token is ended before this one
  // works on it, so no caller ever works under another's login.
  P11Key(Library& lib, KeptSessions& kept, Settings settings, PinSource pins,
         vtmod::CallerKey caller = vtmod::CallerKey::local())
      : fn_(lib.fn()), kept_(kept), settings_(std::move(settings)), pins_(std::move(pins)), caller_(std::move(caller)) {}

  int mediaIds(std::string& out);
  int tokenCount(int& count);
  int idValue(const std::string& mediaId, Bytes& out);
  std::string cspName();

  // Re-initialises the token: its security officer's PIN (asked for, or the
  // setting), C_InitToken, then `pin` as the user PIN; the new login is kept.
  int initCard(const std::string& mediaId, const vt::SecretText& pin, const vt::SecretText& pinAgain);

  // A key pair made on the token and a request for it, signed on the token.
  // When the text with its NUL needs more than `room` bytes the answer is
  // -1101 with the text in `text`, and the key pair is removed again.
  int createRequest(const std::string& mediaId, std::string_view requestText, std::size_t room, std::string& text);
  int writeCertificates(const std::string& mediaId, std::string_view text);
  int certDns(const std::string& mediaId, std::string& out);
  int deleteByDn(const std::string& mediaId, std::string_view dn, int& removed);
  int signValue(const std::string& mediaId, const uint8_t random[4], const Bytes& info, bool sizeOnly, Bytes& out,
                std::size_t& size);
  int deviceForDn(std::string_view dn, std::string& mediaId);

  void clearPin(const std::string& mediaId) { kept_.erase(mediaId); }

  // Ends the call: sessions not logged in are closed (only a login is worth keeping).
  void tidy();

 private:
  // The token's session (kept, or new), logged in when `login`.
  int session(const std::string& mediaId, bool login, const char* operation, Token& token, CK_SESSION_HANDLE& s);
  // The same for a token just found.
  int sessionOn(const Token& token, bool login, const char* operation, CK_SESSION_HANDLE& s);
  // What is on the token, over the session session() gives.
  int inventory(const std::string& mediaId, bool login, const char* operation, Token& token, CK_SESSION_HANDLE& s,
                Inventory& inv);
  int logIn(const Token& token, KeptSession& k, const char* operation);
  // The user's PIN for a token without a PIN pad; an empty one is refused
  // before the token sees it (a null PIN means "the PIN pad" to C_Login).
  int userPin(const Token& token, const char* operation, vt::SecretText& pin);
  // signOnToken on the kept session of `token`, which is marked to go when
  // the library left the signature open.
  int sign(const Token& token, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE privateKey, bool ec, const Bytes& message,
           const char* operation, Bytes& signature);
  int contextLogin(const Token& token, CK_SESSION_HANDLE s, const char* operation);
  // Logs the security officer in and out again on a session of its own: 0,
  // or why the token will not be initialised with that PIN.
  int checkSecurityOfficer(const Token& token, CK_UTF8CHAR* soPin, CK_ULONG soLen);

  CK_FUNCTION_LIST* fn_;
  KeptSessions& kept_;
  Settings settings_;
  PinSource pins_;
  vtmod::CallerKey caller_;
};

}  // namespace p11key
