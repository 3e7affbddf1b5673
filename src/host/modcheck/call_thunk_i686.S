/* int vtCallMeasuringStack(void* fn, const uint32_t* args, int count, long* popped)
   Pushes count arguments (last first), calls fn, and stores how many bytes
   of them the callee removed: 0 for cdecl, 4 * count for stdcall. The
   stack pointer is restored from the frame, so either way the caller's
   stack is whole. */
        .text
        .globl _vtCallMeasuringStack
_vtCallMeasuringStack:
        pushl %ebp
        movl %esp, %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movl 12(%ebp), %esi
        movl 16(%ebp), %ecx
1:      testl %ecx, %ecx
        jz 2f
        decl %ecx
        pushl (%esi,%ecx,4)
        jmp 1b
2:      movl %esp, %edi
        call *8(%ebp)
        movl %esp, %ecx
        subl %edi, %ecx
        movl 20(%ebp), %edx
        movl %ecx, (%edx)
        leal -12(%ebp), %esp
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        ret
