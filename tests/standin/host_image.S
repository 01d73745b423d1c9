// The fixed-address part of the stand-in host: the host functions and code sites that the
// plug-in patches, detours or calls, and the host's data block. The C++ program links around it.
//
// .hcode starts at 0x470000 and .hdata at 0x8F3000 (linker options in CMakeLists.txt); every
// label below sits at its host address through .org.

#define CODE_BASE 0x470000
#define AT(address) .org (address) - CODE_BASE, 0x90

// Counters kept by the fixed-address code, read by the scenario driver.
#define COUNTERS 0x9B3F00
#define siteCalls (COUNTERS + 0x00)
#define siteEcxErrors (COUNTERS + 0x04)
#define siteReturnErrors (COUNTERS + 0x08)
#define siteStackErrors (COUNTERS + 0x0C)
#define sevenByteRuns (COUNTERS + 0x10)
#define tireSkidCalls (COUNTERS + 0x14)
#define cameraUpdateCalls (COUNTERS + 0x18)

#define MAIN_CAMERA 0x986870

    .section .hcode, "xr"

// Camera update (thiscall): ECX = camera object, [esp+4] = float* view (64 bytes),
// [esp+8] = float. Stores the view at +0x40 of the object and the float at +0x80, counts the
// call at +0x84 and in the counter block; the callee removes its two arguments.
    AT(0x4700D0)
    .globl _standinCameraUpdate
_standinCameraUpdate:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ecx
    movl 8(%ebp), %esi
    leal 0x40(%ecx), %edi
    movl $16, %ecx
    cld
    rep movsl
    popl %ecx
    movl 12(%ebp), %eax
    movl %eax, 0x80(%ecx)
    incl 0x84(%ecx)
    incl cameraUpdateCalls
    popl %edi
    popl %esi
    popl %ebp
    ret $8

// A host routine run once per frame (cdecl, no arguments) whose call at 0x516F93 the plug-in
// redirects. The callee gets ECX = the main camera object; the routine checks that the stack
// comes back as it left it.
    AT(0x516F80)
    .globl _standinSiteRoutine
_standinSiteRoutine:
    pushl %ebx
    pushl %ebp
    movl %esp, %ebx
    movl $MAIN_CAMERA, %ecx
    AT(0x516F93)
    call standinSiteTarget
    cmpl %esp, %ebx
    je 1f
    incl siteStackErrors
    movl %ebx, %esp
1:  popl %ebp
    popl %ebx
    ret

// The host function behind the call site (thiscall-compatible, no stack arguments): counts its
// calls and checks that it was entered with the site's ECX and return address.
    AT(0x56FDB0)
standinSiteTarget:
    incl siteCalls
    cmpl $MAIN_CAMERA, %ecx
    je 1f
    incl siteEcxErrors
1:  cmpl $0x516F98, (%esp)
    je 2f
    incl siteReturnErrors
2:  ret

// Look-at builder (cdecl: out, eye, at, up), written in C++.
    AT(0x6CF0A0)
    .globl _standinLookAtEntry
_standinLookAtEntry:
    jmp _StandinLookAt

// A host routine run once per frame (cdecl, no arguments) holding the seven removable bytes:
// one instruction that counts its runs.
    AT(0x6E6CA0)
    .globl _standinSevenByteRoutine
_standinSevenByteRoutine:
    pushl %ebp
    movl %esp, %ebp
    AT(0x6E6CAE)
    .byte 0x83, 0x05            // add dword ptr [sevenByteRuns], 1
    .long sevenByteRuns
    .byte 0x01
    popl %ebp
    ret

// Removes the tire skid marks (cdecl, no arguments): counts its calls.
    AT(0x7451A0)
    .globl _standinRemoveTireSkids
_standinRemoveTireSkids:
    pushl %ebp
    movl %esp, %ebp
    incl tireSkidCalls
    popl %ebp
    ret

// Entry points: the supported build enters at 0x7C4040, the other build at 0x7C4050.
    AT(0x7C4040)
    .globl _standinEntry
_standinEntry:
    jmp _mainCRTStartup
    AT(0x7C4050)
    .globl _standinEntryOther
_standinEntryOther:
    jmp _mainCRTStartup
    AT(0x7C4060)

// The host's own call of the camera update (cdecl helper for the C++ side):
// StandinCallCameraUpdate(camera, view, value) calls it with ECX = camera.
    .text
    .globl _StandinCallCameraUpdate
_StandinCallCameraUpdate:
    movl 4(%esp), %ecx
    pushl 12(%esp)
    pushl 12(%esp)
    movl $0x4700D0, %eax
    call *%eax
    ret

// StandinRunMisaligned(function): runs function() on a stack 8 bytes off the 16-byte alignment
// that GCC keeps, as in a host built by a compiler that aligns its stack to 4 bytes only.
    .globl _StandinRunMisaligned
_StandinRunMisaligned:
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    subl $8, %esp
    call *8(%ebp)
    movl %ebp, %esp
    popl %ebp
    ret

// The host's data block, 0x8F3000 to 0x9B4000, zero at load; the program fills it at start-up.
    .section .hdata, "bw"
    .space 0x9B4000 - 0x8F3000
