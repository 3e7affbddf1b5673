' Runs the test's Sub Test and quits with the code the runner expects (100)
' only when nothing failed; a crash of the host exits 0.
On Error Resume Next
Test
If Err.Number <> 0 Then Fail "uncaught error " & Err.Number & ": " & Err.Description
On Error GoTo 0
If vtFailures = 0 Then
  WScript.Quit 100
Else
  WScript.Quit 1
End If
