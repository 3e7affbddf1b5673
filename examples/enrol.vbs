' The VBScript twin of enrol.js: the same enrolment through the Vartok
' control, the same arguments and exit status.
' Exit status: 100 when every step passed, 1 when one failed, 2 for a usage
' error. Success is 100 rather than 0 because cscript also exits 0 when a
' script dies of an error: a caller must take exactly 100, and the
' "summary:" line, as success.
'   cscript //nologo enrol.vbs TYPE PIN ADMIN CA-DIR WORK-DIR [REQUEST]
Option Explicit
Dim a, o, sh, fs, t, pin, admin, caDir, work, req, id, p10, p7, dns, sign, failed, passed, f
Set a = WScript.Arguments
If a.Count < 5 Then WScript.Echo "usage: cscript //nologo enrol.vbs TYPE PIN ADMIN CA-DIR WORK-DIR [REQUEST]" : WScript.Quit 2
t = a(0) : pin = a(1) : admin = a(2) : caDir = a(3) : work = a(4)
req = "C=CN;O=Vartok Demo;CN=Demo User;KEY=RSA2048" : If a.Count > 5 Then req = a(5)
Set sh = CreateObject("WScript.Shell") : Set fs = CreateObject("Scripting.FileSystemObject")
failed = 0 : passed = 0

Sub Report(name, value)
  If Err.Number <> 0 Then
    failed = failed + 1 : WScript.Echo "  [FAIL] " & name & ": error " & Err.Number & " " & Err.Description
  ElseIf o.errorNo <> 0 Then
    failed = failed + 1 : WScript.Echo "  [FAIL] " & name & ": errorNo " & o.errorNo
  Else
    passed = passed + 1 : WScript.Echo "  [ ok ] " & name & ": " & Left(Replace(value, vbLf, " "), 72)
  End If
  Err.Clear
End Sub

On Error Resume Next
Set o = CreateObject("Vartok.Vartok")
If Err.Number <> 0 Then WScript.Echo "  [FAIL] cannot create Vartok.Vartok: " & Err.Description : WScript.Quit 1
id = o.getMediaID(t) : Report "getMediaID", id
id = Split(id, "|")(0)
Report "checkDriver", o.checkDriver(t)
Report "checkCSP", o.checkCSP(t)
Report "checkDevice", o.checkDevice(t)
o.initCardWithMediaID pin, id, t : Report "initCardWithMediaID (PIN not shown)", ""
p10 = o.CreatePKCS10(req, t, id) : Report "CreatePKCS10", p10
Set f = fs.CreateTextFile(work & "\request.p10", True) : f.Write p10 : f.Close
If sh.Run("""" & admin & """ issue """ & caDir & """ """ & work & "\request.p10"" """ & work & "\response.p7b""", 0, True) = 0 Then
  Set f = fs.OpenTextFile(work & "\response.p7b", 1) : p7 = f.ReadAll : f.Close
  Report "test CA issues the certificate", p7
Else
  failed = failed + 1 : WScript.Echo "  [FAIL] test CA issues the certificate"
End If
o.WritePKCS7 p7, t, id : Report "WritePKCS7", ""
dns = o.getAllCertDN(t, id) : Report "getAllCertDN", dns
sign = o.GetPubKeySignValue(t, 305419896, p10, id) : Report "GetPubKeySignValue", sign
Set f = fs.CreateTextFile(work & "\sign.hex", True) : f.Write sign : f.Close
If sh.Run("""" & admin & """ verify """ & work & "\request.p10"" 305419896 @""" & work & "\sign.hex""", 0, True) = 0 Then
  passed = passed + 1 : WScript.Echo "  [ ok ] signature value verifies with the request's public key"
Else
  failed = failed + 1 : WScript.Echo "  [FAIL] signature value does not verify"
End If
Report "clearPinCache", o.clearPinCache(t, id)
Report "Version", o.Version
WScript.Echo "summary: " & passed & " passed, " & failed & " failed"
If failed = 0 And passed > 0 Then WScript.Quit 100 Else WScript.Quit 1
