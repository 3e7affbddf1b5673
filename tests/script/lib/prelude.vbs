' Helpers for VBScript tests, put in front of every .vbs test by the runner
' (after the generated vt settings). Wine's VBScript lacks ChrW, AscW, ChrB.
Dim vtFailures, vtShell, vtFiles
vtFailures = 0
Set vtShell = CreateObject("WScript.Shell")
Set vtFiles = CreateObject("Scripting.FileSystemObject")
Const VT_CONFIG_KEY = "HKLM\SOFTWARE\Orvane\CertDllConfig\"

Sub Say(text)
  WScript.Echo text
End Sub
Sub Fail(what)
  vtFailures = vtFailures + 1
  WScript.Echo "FAIL: " & what
End Sub
Sub Check(condition, what)
  If Not condition Then Fail what
End Sub
' Numbers compare by value whatever their width (-1 is an Integer literal, a
' member's long a Long); a number never equals a string.
Sub CheckEqual(actual, expected, what)
  If (VarType(actual) = vbString) <> (VarType(expected) = vbString) Or IsNull(actual) Or IsEmpty(actual) <> IsEmpty(expected) Then
    Fail what & ": expected <" & expected & "> (type " & VarType(expected) & "), got <" & actual & "> (type " & VarType(actual) & ")"
  ElseIf actual <> expected Then
    Fail what & ": expected <" & expected & ">, got <" & actual & ">"
  End If
End Sub
' After a call made under On Error Resume Next: checks Err and clears it.
Sub CheckError(number, description, what)
  If Err.Number = 0 Then
    Fail what & ": no error was raised"
  Else
    CheckEqual Err.Number, number, what & ": Err.Number"
    CheckEqual Err.Description, description, what & ": Err.Description"
  End If
  Err.Clear
End Sub
Sub CheckNoError(what)
  If Err.Number <> 0 Then Fail what & ": error " & Err.Number & " " & Err.Description
  Err.Clear
End Sub

' WScript.CreateObject, as a local script makes the control: VBScript's own
' CreateObject sites an object that has IObjectWithSite, and Wine's fails to
' when the script host offers no IServiceProvider.
Function CreateVartok(progId)
  If progId = "" Then progId = "Vartok.Vartok"
  Set CreateVartok = WScript.CreateObject(progId)
End Function

' A key type in the view of this script host; values is an array of
' name, value pairs; numbers become REG_DWORD.
Sub SetKeyType(subkey, values)
  Dim i
  vtShell.RegWrite VT_CONFIG_KEY & subkey & "\", "", "REG_SZ"
  For i = 0 To UBound(values) Step 2
    If VarType(values(i + 1)) = vbString Then
      vtShell.RegWrite VT_CONFIG_KEY & subkey & "\" & values(i), values(i + 1), "REG_SZ"
    Else
      vtShell.RegWrite VT_CONFIG_KEY & subkey & "\" & values(i), values(i + 1), "REG_DWORD"
    End If
  Next
End Sub
Sub ClearKeyTypes()
  RunProgram VT_REG & " delete ""HKLM\SOFTWARE\Orvane\CertDllConfig"" /f"
End Sub

Function ModulePath(module)
  ModulePath = VT_MODULE_DIR & "\" & module & ".dll"
End Function
Function ModuleCopy(module, asName)
  If asName = "" Then asName = module
  ModuleCopy = VT_WORK_DIR & "\" & asName & ".dll"
  vtFiles.CopyFile ModulePath(module), ModuleCopy, True
End Function

Sub WriteText(path, text)
  Dim f
  Set f = vtFiles.CreateTextFile(path, True, False)
  f.Write text
  f.Close
End Sub

Function RunProgram(commandLine)
  RunProgram = vtShell.Run(commandLine, 0, True)
End Function
Function Regsvr32(args)
  Regsvr32 = RunProgram(VT_REGSVR32 & " /s " & args & " """ & VT_DLL & """")
End Function
