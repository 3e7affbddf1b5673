// Types of the Vartok page library (vartok.js): Vartok.connect() and the
// control's members, each a method returning a promise.

/** What a member's promise rejects with. */
export interface VartokError extends Error {
  name: "VartokError";
  /** The control's status code (for example -10006: page not allowed; -10021: neither extension nor control). */
  number: number;
  message: string;
  /** The same text as `message`, as the ActiveX control names it. */
  description: string;
  /** The control's errorNo after the call; null when no call reached it. */
  errorNo: number | null;
  /** The host's detail for support staff, when it sent one. */
  detail?: string;
}

export interface ConnectOptions {
  /** How long to wait for the extension, in ms (1500). */
  timeout?: number;
}

/** The control, reached through the extension or ActiveX. */
export interface VartokControl {
  /** What serves the page. */
  readonly backend: "extension" | "activex";
  /** The errorNo that came with the latest answer. */
  readonly lastErrorNo: number | null;

  GetIDValue(keyType: string, mediaId: string): Promise<string>;
  GetPubKeySignValue(keyType: string, random: number, certRequest: string, mediaId: string): Promise<string>;
  errorNo(): Promise<number>;
  Version(): Promise<string>;
  checkDriverEdition(keyType: string): Promise<string>;
  checkDriver(keyType: string): Promise<number>;
  checkCSP(keyType: string): Promise<number>;
  checkDevice(keyType: string): Promise<number>;
  getMediaID(keyType: string): Promise<string>;
  getAllMediaID(): Promise<string>;
  getMediaIDCounts(keyType: string): Promise<number>;
  getAllMediaIDCounts(): Promise<number>;
  CSPName(keyType: string): Promise<string>;
  initCardWithMediaID(pin: string, mediaId: string, keyType: string): Promise<void>;
  initCard(pin: string, keyType: string): Promise<void>;
  getDeviceID(keyType: string, dn: string): Promise<string>;
  getCSPName(keyType: string, dn: string): Promise<string>;
  EmptySSL(url: string): Promise<number>;
  CreatePKCS10(subject: string, keyType: string, mediaId: string): Promise<string>;
  WritePKCS7(pkcs7: string, keyType: string, mediaId: string): Promise<number>;
  getAllCertDN(keyType: string, mediaId: string): Promise<string>;
  deleteTempKeyOrCert(dn: string, keyType: string, mediaId: string): Promise<number>;
  getDevicePID(): Promise<string>;
  clearAllPinCache(): Promise<number>;
  clearPinCache(keyType: string, mediaId: string): Promise<number>;
}

export type MemberName = Exclude<keyof VartokControl, "backend" | "lastErrorNo">;

export interface VartokLibrary {
  /** Resolves to the control; rejects with a VartokError (-10021 when neither the extension nor the control is there). */
  connect(options?: ConnectOptions): Promise<VartokControl>;
  /** The browser's Promise, or the library's own where there is none. */
  Promise: PromiseConstructor;
  /** The members' names in the control's order. */
  members: MemberName[];
}

declare global {
  /** Set by vartok.js when loaded with a script element. */
  var Vartok: VartokLibrary;
}
