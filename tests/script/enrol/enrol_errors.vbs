' VBScript sees the enrolment members' failures as Err with the code and the
' message: the call path texts of CreatePKCS10 and WritePKCS7, the table's for the
' others; and their results on success.
Sub Test()
  Dim o, r, dll
  dll = ModuleCopy("fakekey", "k1")
  SetKeyType "KeyAA01", Array("TEVHardCtrlPath", dll)
  SetKeyType "KeyAA03", Array("TEVHardCtrlPath", ModulePath("fakebare"))
  Set o = CreateVartok("")
  On Error Resume Next

  WriteText dll & ".cfg", "CreatePKCS10 out=MIIBrequest" & vbLf & "getAllCertDN out=CN=One" & vbLf & _
    "deleteTempKeyOrCert result=4" & vbLf & "GetPubKeySignValue hex=0102" & vbLf
  r = o.CreatePKCS10("req", "01", "SN-1")
  CheckNoError "CreatePKCS10"
  CheckEqual r, "MIIBrequest", "CreatePKCS10 result"
  r = o.getAllCertDN("01", "SN-1")
  CheckNoError "getAllCertDN"
  CheckEqual r, "CN=One", "getAllCertDN result"
  r = o.deleteTempKeyOrCert("CN=T", "01", "SN-1")
  CheckNoError "deleteTempKeyOrCert"
  CheckEqual r, 4, "deleteTempKeyOrCert result"

  r = o.CreatePKCS10("req", "77", "SN-1")
  CheckError -10002, "Can not find Registry configure.", "CreatePKCS10 on an unconfigured type"
  CheckEqual o.errorNo, -10002, "errorNo"
  r = o.CreatePKCS10("req", "03", "SN-1")
  CheckError -10001, "DLL Interface Error.", "CreatePKCS10 without the export"
  r = o.WritePKCS7("AAAA", "77", "SN-1")
  CheckError -10002, "Can not find Registry configure.", "WritePKCS7 on an unconfigured type"
  r = o.WritePKCS7("AAAA", "03", "SN-1")
  CheckError -10001, "DLL Interface Error.", "WritePKCS7 without the export"
  r = o.WritePKCS7("AAAA", "01", "SN-1")
  CheckError -10003, "The parameter is error.", "WritePKCS7 of a text that is no PKCS#7"
  CheckEqual o.errorNo, -10003, "errorNo"
  r = o.getAllCertDN("03", "SN-1")
  CheckError -10001, "Other error.", "getAllCertDN without the export"
  r = o.deleteTempKeyOrCert("CN=T", "77", "SN-1")
  CheckError -10002, "Other error.", "deleteTempKeyOrCert on an unconfigured type"
  r = o.GetPubKeySignValue("01", 1, "not a request", "SN-1")
  CheckError -1201, "Other error.", "GetPubKeySignValue of a text that is no request"
  CheckEqual o.errorNo, -1201, "errorNo"
  r = o.GetPubKeySignValue("03", 1, "x", "SN-1")
  CheckError -10001, "Other error.", "GetPubKeySignValue without the export"
End Sub
