' clearPinCache raises its failures with the table's message; clearAllPinCache never raises.
Sub Test()
  Dim dll : dll = ModuleCopy("fakekey", "pc")
  WriteText dll & ".cfg", "clearPinCache ret=-200" & vbLf & "clearAllPinCache ret=-101" & vbLf
  SetKeyType "KeyAA08", Array("TEVHardCtrlPath", dll)
  Dim o : Set o = CreateVartok("")
  On Error Resume Next
  o.clearPinCache "08", "SN-1"
  CheckError -200, "The Pin verifed error.", "clearPinCache module code"
  CheckEqual o.errorNo, -200, "errorNo"
  o.clearPinCache "08", String(128, "s")
  CheckError -10003, "The parameter is error.", "a serial of 128 bytes"
  Dim r : r = o.clearAllPinCache()
  CheckNoError "clearAllPinCache"
  CheckEqual r, -101, "clearAllPinCache result"
  CheckEqual o.errorNo, -101, "clearAllPinCache errorNo"
End Sub
