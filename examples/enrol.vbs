' The VBScript twin of enrol.js: the same enrolment through the Vartok
' control, the same steps, arguments and exit status.
'   cscript //nologo enrol.vbs TYPE PIN ADMIN CA-DIR WORK-DIR [REQUEST]
' Exit status: 100 when every step passed, 1 when one failed, 2 for a usage
' error. Success is 100 rather than 0 because cscript also exits 0 when a
' script dies of an error: a caller must take exactly 100, and the
' "summary:" line, as success.
' Wine's VBScript cannot index a call's result (Split(x, "|")(0)): split
' into a variable first.
Option Explicit
Dim a, o, sh, fs, t, pin, admin, caDir, work, req, id, parts, p10, p7, dns, sign, failed, passed, v
Set a = WScript.Arguments
If a.Count < 5 Then WScript.Echo "usage: cscript //nologo enrol.vbs TYPE PIN ADMIN CA-DIR WORK-DIR [REQUEST]" : WScript.Quit 2
t = a(0) : pin = a(1) : admin = a(2) : caDir = a(3) : work = a(4)
req = "C=CN;O=Vartok Demo;CN=Demo User;KEY=RSA2048" : If a.Count > 5 Then req = a(5)
Set sh = CreateObject("WScript.Shell") : Set fs = CreateObject("Scripting.FileSystemObject")
failed = 0 : passed = 0

Function Shown(value)
  Dim s : s = Replace(Replace(CStr(value), vbCr, ""), vbLf, " ")
  If Len(s) > 72 Then s = Left(s, 72) & "... (" & Len(s) & " characters)"
  Shown = s
End Function

' Reports the step just made (no On Error here: that would clear Err): Err
' and errorNo must be clear and `problem`
' empty (else it says what is wrong with the value). True when it passed.
Function Report(name, value, ByVal problem)
  Report = False
  If Err.Number <> 0 Then
    problem = "error " & Err.Number & " """ & Err.Description & """ (errorNo " & o.errorNo & ")"
  ElseIf o.errorNo <> 0 Then
    problem = "errorNo " & o.errorNo
  End If
  Err.Clear
  If problem <> "" Then
    failed = failed + 1 : WScript.Echo "  [FAIL] " & name & ": " & problem
  Else
    passed = passed + 1 : Report = True
    If IsEmpty(value) Then WScript.Echo "  [ ok ] " & name Else WScript.Echo "  [ ok ] " & name & ": " & Shown(value)
  End If
End Function

Function NotEmpty(value)
  NotEmpty = "" : If CStr(value) = "" Then NotEmpty = "empty"
End Function
Function IsOne(value)
  IsOne = "" : If value <> 1 Then IsOne = "answered " & value
End Function
Function IsZero(value)
  IsZero = "" : If value <> 0 Then IsZero = "answered " & value
End Function

Sub WriteFile(path, text)
  Dim f : Set f = fs.CreateTextFile(path, True, False) : f.Write text : f.Close
End Sub
Function ReadFile(path)
  Dim f : ReadFile = ""
  If Not fs.FileExists(path) Then Exit Function
  Set f = fs.OpenTextFile(path, 1, False, 0)
  If Not f.AtEndOfStream Then ReadFile = f.ReadAll
  f.Close
End Function

' The steps of enrol.js, in its order; stops where the rest cannot run.
Sub Enrol()
  On Error Resume Next  ' each step reports its own error and the next one runs
  Dim reqFile, p7File, signFile, random, rc, re
  v = o.getAllMediaID() : Report "getAllMediaID", v, NotEmpty(v)
  id = o.getMediaID(t) : If Not Report("getMediaID " & t, id, NotEmpty(id)) Then Exit Sub
  parts = Split(id, "|") : id = parts(0)
  WScript.Echo "         using key " & id
  v = o.getMediaIDCounts(t) : Report "getMediaIDCounts " & t, v, IsOne(Abs(v >= 1))
  v = o.checkDriver(t) : Report "checkDriver", v, IsOne(v)
  v = o.checkCSP(t) : Report "checkCSP", v, IsOne(v)
  v = o.checkDevice(t) : Report "checkDevice", v, IsOne(v)
  v = o.CSPName(t) : Report "CSPName", v, NotEmpty(v)
  o.initCardWithMediaID pin, id, t : Report "initCardWithMediaID (PIN not shown)", Empty, ""
  Set re = New RegExp : re.Pattern = "^[0-9A-F]{32}$"
  v = o.GetIDValue(t, id) : If re.Test(CStr(v)) Then Report "GetIDValue", v, "" Else Report "GetIDValue", v, "not 16 bytes of hex"
  p10 = o.CreatePKCS10(req, t, id)
  If Not Report("CreatePKCS10 """ & req & """", p10, NotEmpty(p10)) Then Exit Sub
  reqFile = work & "\request.p10" : p7File = work & "\response.p7b"
  WriteFile reqFile, p10
  rc = sh.Run("""" & admin & """ issue """ & caDir & """ """ & reqFile & """ """ & p7File & """", 0, True)
  p7 = ReadFile(p7File)
  If rc <> 0 Then
    If Not Report("test CA issues the certificate", Empty, "softkey-admin issue exited " & rc) Then Exit Sub
  ElseIf Not Report("test CA issues the certificate", p7, NotEmpty(p7)) Then
    Exit Sub
  End If
  o.WritePKCS7 p7, t, id : Report "WritePKCS7", Empty, ""
  dns = o.getAllCertDN(t, id)
  If Report("getAllCertDN", dns, NotEmpty(dns)) Then
    parts = Split(dns, "||")
    v = o.getDeviceID(t, parts(0))
    If v = id Then Report "getDeviceID by DN", v, "" Else Report "getDeviceID by DN", v, "named " & v
  End If
  random = 305419896  ' 0x12345678, as a page would draw it
  sign = o.GetPubKeySignValue(t, random, p10, id)
  If Report("GetPubKeySignValue", sign, NotEmpty(sign)) Then
    signFile = work & "\sign.hex"
    WriteFile signFile, sign
    rc = sh.Run("""" & admin & """ verify """ & reqFile & """ " & random & " @""" & signFile & """", 0, True)
    If rc = 0 Then v = "" Else v = "softkey-admin verify exited " & rc
    Report "signature value verifies with the request's public key", Empty, v
  End If
  v = o.clearPinCache(t, id) : Report "clearPinCache", v, IsZero(v)
  v = o.Version : Report "Version", v, NotEmpty(v)
End Sub

'' WScript.CreateObject: the control unsited, as local code (Wine's VBScript
' CreateObject cannot site it under cscript).
On Error Resume Next
Set o = WScript.CreateObject("Vartok.Vartok")
If Err.Number <> 0 Then
  WScript.Echo "  [FAIL] cannot create Vartok.Vartok: " & Err.Number & " " & Err.Description
  failed = 1
Else
  Enrol
  If Err.Number <> 0 Then failed = failed + 1 : WScript.Echo "  [FAIL] " & Err.Number & " " & Err.Description
End If
WScript.Echo "summary: " & passed & " passed, " & failed & " failed"
If failed = 0 And passed > 0 Then WScript.Quit 100 Else WScript.Quit 1
