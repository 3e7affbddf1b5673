' The VBScript twin of the demo's enrolment (examples/enrol.vbs), run as a
' user runs it: its own cscript of this architecture, onto the software key
' through Vartok.dll. It must quit with 100 and print a summary line with no
' failed step. The key lives in a store of this test's own.

' Runs a command line under cmd with VARTOK_SOFTKEY_STORE set to this test's
' store (Wine's WshShell cannot set the process environment); cmd passes the
' command's exit code on.
Function InStore(commandLine)
  InStore = RunProgram("cmd /c ""set ""VARTOK_SOFTKEY_STORE=" & VT_WORK_DIR & "\store""&& " & commandLine & """")
End Function

Sub Test()
  Dim admin, out, rc, text, re
  admin = """" & VT_MODULE_DIR & "\softkey-admin.exe"""
  CheckEqual InStore(admin & " plug SK-VBS"), 0, "softkey-admin plug"
  SetKeyType "SoftK07", Array("TEVHardCtrlPath", VT_MODULE_DIR & "\VtSoftKey.dll", _
                              "TEVSoftCtrlPath", VT_MODULE_DIR & "\VtSoftKey.dll", "TEVCtrlEdition", "1.0")
  out = VT_WORK_DIR & "\enrol.out"
  rc = InStore("""" & VT_CSCRIPT & """ //nologo """ & VT_MODULE_DIR & "\enrol.vbs"" 07 246810 " & admin & _
               " """ & VT_WORK_DIR & "\ca"" """ & VT_WORK_DIR & """ > """ & out & """ 2>&1")
  text = ""
  If vtFiles.FileExists(out) Then text = vtFiles.OpenTextFile(out, 1).ReadAll
  Say text
  CheckEqual rc, 100, "enrol.vbs exit code"
  Set re = New RegExp
  re.Pattern = "summary: [1-9][0-9]* passed, 0 failed"
  Check re.Test(text), "enrol.vbs summary line with no failed step"
  re.Pattern = "\[FAIL\]"
  Check Not re.Test(text), "no failed step"
  CheckEqual InStore(admin & " wipe SK-VBS"), 0, "softkey-admin wipe"
End Sub
