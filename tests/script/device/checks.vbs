' checkDevice keeps the codes negated; nothing is raised for any outcome.
Sub Test()
  Dim dll : dll = ModuleCopy("fakekey", "dev")
  WriteText dll & ".cfg", "CheckDevice ret=0" & vbLf & "CheckDriver ret=1" & vbLf
  SetKeyType "KeyAA06", Array("TEVHardCtrlPath", dll, "TEVCtrlEdition", "9.1")
  SetKeyType "KeyAA07", Array("TEVHardCtrlPath", ModulePath("fakebare"))
  Dim o : Set o = CreateVartok("")
  On Error Resume Next
  CheckEqual o.checkDevice("06"), 0, "device answers no"
  CheckNoError "checkDevice no"
  CheckEqual o.errorNo, 1104, "errorNo 1104"
  CheckEqual o.checkDevice("07"), 0, "no CheckDevice export"
  CheckEqual o.errorNo, 10001, "errorNo 10001"
  CheckEqual o.checkDevice("77"), 0, "unknown type"
  CheckEqual o.errorNo, 10002, "errorNo 10002"
  CheckEqual o.checkDriverEdition("06"), "9.1", "edition"
  CheckEqual o.errorNo, 0, "edition errorNo"
  CheckNoError "all quiet"
End Sub
