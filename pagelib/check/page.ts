// A page written in TypeScript against the declarations: every member once,
// with the argument and result types a page relies on. Only type-checked.
import type { VartokControl, VartokError, MemberName } from "../vartok";

async function enrol(pin: string): Promise<string> {
  const vt: VartokControl = await Vartok.connect({ timeout: 1500 });
  const via: "extension" | "activex" = vt.backend;
  const ids: string = await vt.getAllMediaID();
  const id = ids.split("||")[0];
  const type = "07";
  const counts: number = (await vt.getAllMediaIDCounts()) + (await vt.getMediaIDCounts(type));
  const single: string = await vt.getMediaID(type);
  const checks: number[] = [await vt.checkDriver(type), await vt.checkCSP(type), await vt.checkDevice(type)];
  const edition: string = await vt.checkDriverEdition(type);
  const csp: string = await vt.CSPName(type);
  await vt.initCardWithMediaID(pin, id, type);
  const none: void = await vt.initCard(pin, type);
  const request: string = await vt.CreatePKCS10("CN=Customer", type, id);
  const written: number = await vt.WritePKCS7("MIIB...", type, id);
  const dns: string = await vt.getAllCertDN(type, id);
  const device: string = await vt.getDeviceID(type, dns);
  const cspOf: string = await vt.getCSPName(type, dns);
  const signature: string = await vt.GetPubKeySignValue(type, 12345, request, id);
  const idValue: string = await vt.GetIDValue(type, id);
  const removed: number = await vt.deleteTempKeyOrCert(dns, type, id);
  const pids: string = await vt.getDevicePID();
  const emptied: number = await vt.EmptySSL("https://bank.example/");
  const cleared: number = (await vt.clearPinCache(type, id)) + (await vt.clearAllPinCache());
  const status: number = await vt.errorNo();
  const version: string = await vt.Version();
  const last: number | null = vt.lastErrorNo;
  const names: MemberName[] = Vartok.members;
  return [via, counts, single, checks, edition, csp, none, written, device, cspOf, signature, idValue,
          removed, pids, emptied, cleared, status, version, last, names].join(" ");
}

enrol("246810").catch((e: VartokError) => {
  const shown: string = e.number + " " + e.message + " " + e.description + " " + (e.errorNo ?? "") + (e.detail ?? "");
  return shown;
});
