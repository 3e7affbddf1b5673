// IObjectWithSite and the page the site belongs to: the origin policy's
// view of who calls a sited object.
#include <exdisp.h>
#include <mshtml.h>
#include <servprov.h>
#include <docobj.h>
#include <objsafe.h>
#include <shlguid.h>

#include "codec/utf8.h"

#include "host/com/vartok_object.h"

namespace vt::com {

namespace {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p_) p_->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  void** out() { return reinterpret_cast<void**>(&p_); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A BSTR out value, taken only from a call that succeeded.
class BstrOut {
 public:
  ~BstrOut() { SysFreeString(b_); }
  BSTR* out() { return &b_; }
  std::u16string text() const { return std::u16string(reinterpret_cast<const char16_t*>(b_), SysStringLen(b_)); }
  bool empty() const { return SysStringLen(b_) == 0; }

 private:
  BSTR b_ = nullptr;
};

// What a site tells of the page: nothing (it is no browser's), the
// address, or a browser or document whose address cannot be read.
enum class Found { Nothing, Address, Unreadable };

Found fromAddress(BstrOut& address, std::u16string& url) {
  if (address.empty()) return Found::Unreadable;
  url = address.text();
  return Found::Address;
}

// What the browser's window shows in its address bar: the top-level page.
Found browserLocation(IUnknown* site, std::u16string& url) {
  ComRef<IServiceProvider> services;
  if (FAILED(site->QueryInterface(IID_IServiceProvider, services.out())) || !services) return Found::Nothing;
  ComRef<IWebBrowser2> browser;
  if (FAILED(services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, browser.out())) || !browser)
    return Found::Nothing;
  BstrOut location;
  if (FAILED(browser->get_LocationURL(location.out()))) return Found::Unreadable;
  return fromAddress(location, url);
}

// The document of the page's HTML through a container's or script site's
// object: in a frame, the frame's own page.
Found documentOf(IUnknown* object, std::u16string& url) {
  ComRef<IHTMLDocument2> document;
  if (FAILED(object->QueryInterface(IID_IHTMLDocument2, document.out())) || !document) return Found::Nothing;
  BstrOut address;
  if (FAILED(document->get_URL(address.out()))) return Found::Unreadable;
  return fromAddress(address, url);
}

// The document that holds the object, as a browser's client site tells it.
Found clientSiteDocument(IUnknown* site, std::u16string& url) {
  ComRef<IOleClientSite> client;
  if (FAILED(site->QueryInterface(IID_IOleClientSite, client.out())) || !client) return Found::Nothing;
  ComRef<IOleContainer> container;
  if (FAILED(client->GetContainer(reinterpret_cast<IOleContainer**>(container.out()))) || !container)
    return Found::Nothing;
  return documentOf(container.get(), url);
}

// The document whose script made the object (new ActiveXObject): a script
// engine's site has no client site, only services, and names the frame's
// document as its container's object.
Found scriptSiteDocument(IUnknown* site, std::u16string& url) {
  ComRef<IServiceProvider> services;
  if (FAILED(site->QueryInterface(IID_IServiceProvider, services.out())) || !services) return Found::Nothing;
  ComRef<IDispatch> container;
  if (FAILED(services->QueryService(SID_SContainerDispatch, IID_IDispatch, container.out())) || !container)
    return Found::Nothing;
  return documentOf(container.get(), url);
}

Found documentUrl(IUnknown* site, std::u16string& url) {
  const Found client = clientSiteDocument(site, url);
  if (client != Found::Nothing) return client;
  return scriptSiteDocument(site, url);
}

// Tells the context the addresses as text; one that is not UTF-16 is an
// address that cannot be read.
bool addAddress(std::vector<std::string>& addresses, const std::u16string& url) {
  std::string utf8;
  if (!utf16ToUtf8(url, utf8)) return false;
  addresses.push_back(std::move(utf8));
  return true;
}

}  // namespace

// Both addresses are asked for where the host offers them, and both must be
// allowed: the window's alone would let a foreign frame inside an allowed
// page use the control. A browser or document whose address cannot be read
// is a page that cannot be checked.
//
// A site that is neither a browser's nor an HTML document's is a script
// host's (cscript sites what VBScript and JScript create): local code, like
// an object without a site, unless the host put the object in
// untrusted-caller mode. In that mode a page is what calls: with no site,
// a site that leads to no page, or only one of the two addresses, it cannot
// be read and is refused.
CallerContext CVartok::SiteCaller::context() {
  const bool untrusted = (self_.safety_ & INTERFACESAFE_FOR_UNTRUSTED_CALLER) != 0;
  IUnknown* site = self_.site_;
  if (!site)
    return untrusted ? CallerContext::unreadablePage(MissingPolicy::AllowAll) : CallerContext::local();
  std::u16string top, own;
  const Found browser = browserLocation(site, top);
  const Found document = documentUrl(site, own);
  if (browser == Found::Nothing && document == Found::Nothing)
    return untrusted ? CallerContext::unreadablePage(MissingPolicy::AllowAll) : CallerContext::local();
  CallerContext caller = CallerContext::page({}, MissingPolicy::AllowAll);
  caller.readable = browser != Found::Unreadable && document != Found::Unreadable;
  if (untrusted && (browser != Found::Address || document != Found::Address)) caller.readable = false;
  // The page's own address first, the top-level window's last.
  if (document == Found::Address && !addAddress(caller.addresses, own)) caller.readable = false;
  if (browser == Found::Address && !addAddress(caller.addresses, top)) caller.readable = false;
  return caller;
}

STDMETHODIMP CVartok::SetSite(IUnknown* site) noexcept {
  if (site) site->AddRef();  // before the release: the same site may be set again
  if (site_) site_->Release();
  site_ = site;
  return S_OK;
}

STDMETHODIMP CVartok::GetSite(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!site_) return E_FAIL;  // no site yet, as IObjectWithSite says
  return site_->QueryInterface(riid, ppv);
}

}  // namespace vt::com
