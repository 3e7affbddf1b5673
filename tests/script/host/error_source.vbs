' VBScript sees a failure as Err with our code, message and the
' version-dependent ProgID as its source.
Sub Test()
  Dim o, r
  SetKeyType "KeyAA01", Array("TEVHardCtrlPath", ModulePath("idkey"))
  Set o = CreateVartok("")
  On Error Resume Next
  r = o.GetIDValue("77", "SN-1")
  CheckEqual Err.Source, "Vartok.Vartok.1", "Err.Source"
  CheckError -10002, "Other error.", "GetIDValue on an unconfigured type"
  CheckEqual o.errorNo, -10002, "errorNo"
  r = o.GetIDValue("01", "SN-1")
  CheckNoError "GetIDValue"
  CheckEqual r, "01ABFF", "ID value"
  CheckEqual o.errorNo, 0, "errorNo after success"
End Sub
