#include "util/exception.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <dbghelp.h>
#include <rpc.h>

#include <atomic>
#include <cwchar>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>
#endif

static char* copy_text(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

Exception::Exception() : m_Message(copy_text("")) {}
Exception::Exception(const char* text) : m_Message(copy_text(text ? text : "")) {}
Exception::~Exception() { delete[] m_Message; }

const char* Exception::format(char* buffer, unsigned size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, size, fmt, args);
    va_end(args);
    return buffer;
}

void Exception::raise(JNIEnv* env, const char* javaclass) {
    jclass cls = env->FindClass(javaclass);
    if (cls) env->ThrowNew(cls, m_Message);
}

void Exception::throwJavaException(JNIEnv* env) { raise(env, "java/lang/Exception"); }
void RuntimeException::throwJavaException(JNIEnv* env) { raise(env, "java/lang/RuntimeException"); }
void ClassCastException::throwJavaException(JNIEnv* env) { raise(env, "java/lang/ClassCastException"); }
void OutOfMemory::throwJavaException(JNIEnv* env) { raise(env, "java/lang/OutOfMemoryError"); }
void IllegalArgumentException::throwJavaException(JNIEnv* env) {
    raise(env, "java/lang/IllegalArgumentException");
}
void IllegalStateException::throwJavaException(JNIEnv* env) {
    raise(env, "java/lang/IllegalStateException");
}
void NumberFormatException::throwJavaException(JNIEnv* env) {
    raise(env, "java/lang/NumberFormatException");
}

void NullPointerException::throwJavaException(JNIEnv* env) {
    jclass cls = env->FindClass("java/lang/NullPointerException");
    if (cls) env->ThrowNew(cls, "");
}

void NativeError::throwJavaException(JNIEnv* env) {
    std::fputs("Throwing: ", stdout);
    std::fputs(message(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    raise(env, "tolvane3/graphics2/NativeError");
}

void ArrayIndexOutOfBoundsException::throwJavaException(JNIEnv* env) {
    jclass cls = env->FindClass("java/lang/ArrayIndexOutOfBoundsException");
    if (!cls) return;
    jmethodID init = env->GetMethodID(cls, "<init>", "(I)V");
    if (!init) return;
    jobject obj = env->NewObject(cls, init, (jint)m_Index);
    if (obj) env->Throw((jthrowable)obj);
}

void raise_system_exception(JNIEnv* env) {
    if (env->ExceptionCheck()) return;
    jclass cls = env->FindClass("java/lang/RuntimeException");
    if (cls) env->ThrowNew(cls, "System exception occured");
}

#if defined(_WIN32)
// Windows: a fault in the library's own code on the thread that created the toolkit is
// written to a minidump and becomes NativeError carrying the dump's path.
//
// g++ has no structured-exception translator, so a vectored handler stands in for it: the
// library is built with -fnon-call-exceptions, and the handler makes the faulting thread
// enter a trampoline whose unwind entry describes the faulting frame exactly (its
// instruction and stack pointer); from there se_fault_entry writes the dump and throws a
// C++ exception that unwinds through the faulting frame to the export guard. Where that
// exception meets a function that may not throw (a destructor, a noexcept function) the
// runtime would terminate the process: the guard is then entered again by a jump instead
// (run_export), and the frames from that function up to the export are left without
// their cleanups.

namespace {

typedef BOOL(WINAPI* minidump_write_f)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                       PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
typedef RPC_STATUS(RPC_ENTRY* uuid_create_f)(UUID*);
typedef bool (*minidump_callback_f)(const wchar_t* dump_path, const wchar_t* minidump_id, void* context,
                                    EXCEPTION_POINTERS* exinfo, void* assertion, bool succeeded);

// The small crash-handler kit: a thread of its own writes each dump while the faulting
// thread waits, so the dump shows the faulting thread's stack as it was.
class DumpHandler {
public:
    DumpHandler(const wchar_t* directory, minidump_callback_f callback, void* context)
        : m_Callback(callback), m_Context(context) {
        std::wcsncpy(m_Directory, directory, MAX_PATH - 1);
        m_Directory[MAX_PATH - 1] = 0;
        m_Dbghelp = LoadLibraryW(L"dbghelp.dll");
        m_Rpcrt4 = LoadLibraryW(L"rpcrt4.dll");
        if (m_Dbghelp) m_Write = (minidump_write_f)(void*)GetProcAddress(m_Dbghelp, "MiniDumpWriteDump");
        if (m_Rpcrt4) m_Uuid = (uuid_create_f)(void*)GetProcAddress(m_Rpcrt4, "UuidCreate");
        m_Request = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_Done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (m_Request && m_Done) m_Thread = CreateThread(nullptr, 0, &DumpHandler::thread_main, this, 0, nullptr);
    }
    ~DumpHandler() {
        if (m_Thread) {
            m_Quit = true;
            SetEvent(m_Request);
            WaitForSingleObject(m_Thread, INFINITE);
            CloseHandle(m_Thread);
        }
        if (m_Request) CloseHandle(m_Request);
        if (m_Done) CloseHandle(m_Done);
        if (m_Dbghelp) FreeLibrary(m_Dbghelp);
        if (m_Rpcrt4) FreeLibrary(m_Rpcrt4);
    }
    // Returns after the dump was written, or failed, and the callback ran.
    bool write_minidump(EXCEPTION_POINTERS* info) {
        if (!m_Thread) return false;
        m_Info = info;
        m_Faulting = GetCurrentThreadId();
        SetEvent(m_Request);
        WaitForSingleObject(m_Done, INFINITE);
        return m_Succeeded;
    }

private:
    static DWORD WINAPI thread_main(void* self) {
        DumpHandler* h = static_cast<DumpHandler*>(self);
        for (;;) {
            WaitForSingleObject(h->m_Request, INFINITE);
            if (h->m_Quit) return 0;
            h->m_Succeeded = h->write();
            SetEvent(h->m_Done);
        }
    }
    bool write() {
        UUID id;
        if (!m_Uuid || m_Uuid(&id) != RPC_S_OK) return false;
        wchar_t name[40];
        swprintf(name, 40, L"%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", (unsigned)id.Data1,
                 (unsigned)id.Data2, (unsigned)id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                 id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
        wchar_t path[MAX_PATH];
        bool ok = false;
        int n = swprintf(path, MAX_PATH, L"%ls\\%ls.dmp", m_Directory, name);
        if (n > 0 && n < MAX_PATH && m_Write) {
            HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                MINIDUMP_EXCEPTION_INFORMATION mei;
                mei.ThreadId = m_Faulting;
                mei.ExceptionPointers = m_Info;
                mei.ClientPointers = FALSE;
                ok = m_Write(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &mei, nullptr,
                             nullptr) != FALSE;
                CloseHandle(file);
                if (!ok) DeleteFileW(path);
            }
        }
        return m_Callback(m_Directory, name, m_Context, m_Info, nullptr, ok);
    }

    wchar_t m_Directory[MAX_PATH];
    minidump_callback_f m_Callback;
    void* m_Context;
    HMODULE m_Dbghelp = nullptr, m_Rpcrt4 = nullptr;
    minidump_write_f m_Write = nullptr;
    uuid_create_f m_Uuid = nullptr;
    HANDLE m_Request = nullptr, m_Done = nullptr, m_Thread = nullptr;
    volatile bool m_Quit = false;
    EXCEPTION_POINTERS* m_Info = nullptr;
    DWORD m_Faulting = 0;
    bool m_Succeeded = false;
};

u32 se_handling_refcount = 0;
DumpHandler* eh = nullptr;
PVOID previous_se_translator = nullptr;  // the vectored handler in place of a translator
// The installing thread; read on entry to every export, on any thread.
std::atomic<DWORD> se_thread{0};
// The library's image, taken once at set-up: the handler sees every access violation of
// the thread, the JVM's own deliberate ones included, and must not take the loader lock.
uintptr_t library_begin = 0, library_end = 0;
std::terminate_handler previous_terminate = nullptr;
wchar_t dump_directory[MAX_PATH];
bool dump_directory_known = false;
wchar_t dump_file[MAX_PATH];
bool dump_written = false;

// Room for the separator, the 36-character id and ".dmp" within MAX_PATH.
const jsize longest_dump_directory = MAX_PATH - 1 - 1 - 36 - 4;

bool minidump_written(const wchar_t* dump_path, const wchar_t* minidump_id, void*, EXCEPTION_POINTERS*, void*,
                      bool succeeded) {
    if (swprintf(dump_file, MAX_PATH, L"%ls\\%ls.dmp", dump_path, minidump_id) < 0) dump_file[0] = 0;
    dump_written = succeeded;
    return succeeded;
}

void find_dump_directory(JNIEnv* env) {
    if (dump_directory_known) return;
    std::wcscpy(dump_directory, L"c:\\temp");
    dump_directory_known = true;
    jclass cls = env->FindClass("java/lang/System");
    if (!cls) return;
    jmethodID mid = env->GetStaticMethodID(cls, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    if (!mid) return;
    static const jchar name[] = {'j', 'a', 'v', 'a', '.', 'i', 'o', '.', 't', 'm', 'p', 'd', 'i', 'r'};
    jstring key = env->NewString(name, 14);
    if (!key) return;
    jstring value = (jstring)env->CallStaticObjectMethod(cls, mid, key);
    if (!value) return;
    jsize n = env->GetStringLength(value);
    // A directory too long for the dump's name keeps the default rather than overrunning.
    if (n <= 0 || n > longest_dump_directory) return;
    const jchar* chars = env->GetStringChars(value, nullptr);
    if (!chars) return;
    for (jsize i = 0; i < n; ++i) dump_directory[i] = (wchar_t)chars[i];
    dump_directory[n] = 0;
    env->ReleaseStringChars(value, chars);
}

// The fault's record and context, kept for the dump: the handler's own copies are gone
// once execution resumes in the trampoline.
EXCEPTION_RECORD fault_record;
CONTEXT fault_context;
EXCEPTION_POINTERS fault_pointers = {&fault_record, &fault_context};
#if defined(_WIN64)
// Where the exception leaves from: the faulting instruction, or (fault_in_callee) the
// library's call of the runtime routine that faulted, whose pc is a return address.
DWORD64 fault_pc = 0, fault_sp = 0;
bool fault_in_callee = false;
#endif

// UTF-16 as JNI's modified UTF-8 (what ThrowNew reads): one to three bytes a unit, each
// half of a surrogate pair on its own, U+0000 as two bytes. Returns false when it does not
// fit (the text is then cut at a whole character).
bool to_modified_utf8(const wchar_t* text, char* out, size_t size) {
    size_t n = 0;
    for (; *text; ++text) {
        unsigned u = (unsigned)(u16)*text;
        unsigned char bytes[3];
        size_t k;
        if (u >= 1 && u < 0x80) {
            bytes[0] = (unsigned char)u;
            k = 1;
        } else if (u < 0x800) {
            bytes[0] = (unsigned char)(0xC0 | u >> 6);
            bytes[1] = (unsigned char)(0x80 | (u & 0x3F));
            k = 2;
        } else {
            bytes[0] = (unsigned char)(0xE0 | u >> 12);
            bytes[1] = (unsigned char)(0x80 | (u >> 6 & 0x3F));
            bytes[2] = (unsigned char)(0x80 | (u & 0x3F));
            k = 3;
        }
        if (n + k >= size) {
            out[n] = 0;
            return false;
        }
        std::memcpy(out + n, bytes, k);
        n += k;
    }
    out[n] = 0;
    return true;
}

// The exception on its way from a fault to the export guard, until the guard has it.
Exception* fault_in_flight = nullptr;

[[noreturn]] void se_translator(unsigned int, EXCEPTION_POINTERS* info) {
    // Up to three bytes of modified UTF-8 for each unit of the path.
    char buffer[3 * MAX_PATH + 1];
    std::memset(buffer, 0, sizeof buffer);
    bool failed = true;
    // No path of an earlier dump may stand for this one.
    dump_file[0] = 0;
    dump_written = false;
    if (eh) {
        eh->write_minidump(info);
        if (dump_written && dump_file[0] && to_modified_utf8(dump_file, buffer, sizeof buffer)) failed = false;
    }
    Exception* e = failed ? static_cast<Exception*>(new RuntimeException("Error during error reporting"))
                          : static_cast<Exception*>(new NativeError(buffer));
    fault_in_flight = e;
    throw e;
}

}  // namespace

extern "C" [[noreturn]] void se_fault_entry() asm("vantrel_se_fault_entry");
extern "C" void se_fault_entry() { se_translator(fault_record.ExceptionCode, &fault_pointers); }

#if defined(_WIN64)
// The handler enters this trampoline with a machine frame at [rsp] (the faulting rip, cs,
// eflags, the faulting rsp, ss), as the processor leaves one for an interrupt; its unwind
// entry says so, and the unwinder takes the faulting frame's instruction and stack pointer
// from it, exactly. The frame is 16-byte aligned whatever the faulting rsp was (a leaf
// function, a prologue), so se_fault_entry is called as the calling convention wants.
extern "C" [[noreturn]] void se_fault_trampoline() asm("vantrel_se_fault_trampoline");
asm(R"(
    .text
    .p2align 4
    .def vantrel_se_fault_trampoline; .scl 3; .type 32; .endef
vantrel_se_fault_trampoline:
    .seh_proc vantrel_se_fault_trampoline
    .seh_pushframe
    subq $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    call vantrel_se_fault_entry
    int3
    .seh_endproc
)");

// The runtime's personality steps back one byte from every frame's instruction pointer, as
// each is a return address, to find the call's region of the unwind tables. The faulting
// frame's is the faulting instruction itself: the personality is shown the byte after it,
// so that its step back lands on the instruction (linked with --wrap=__gxx_personality_seh0).
// A fault in a runtime routine leaves from the call, a return address like any other.
extern "C" EXCEPTION_DISPOSITION __real___gxx_personality_seh0(PEXCEPTION_RECORD, void*, PCONTEXT,
                                                               PDISPATCHER_CONTEXT);
extern "C" EXCEPTION_DISPOSITION __wrap___gxx_personality_seh0(PEXCEPTION_RECORD record, void* frame,
                                                               PCONTEXT context, PDISPATCHER_CONTEXT dispatch) {
    if (fault_in_flight && !fault_in_callee && dispatch->ControlPc == fault_pc && dispatch->ContextRecord &&
        dispatch->ContextRecord->Rsp == fault_sp) {
        const DWORD64 pc = dispatch->ControlPc;
        dispatch->ControlPc = pc + 1;
        EXCEPTION_DISPOSITION d = __real___gxx_personality_seh0(record, frame, context, dispatch);
        dispatch->ControlPc = pc;
        return d;
    }
    return __real___gxx_personality_seh0(record, frame, context, dispatch);
}
#else
// x86 unwinds by the DWARF tables alone, and a plain "call" from the faulting instruction
// misleads them: the unwinder looks up the return address minus one, which lies in the
// instruction before the fault, whose row may describe another stack depth (the fault right
// after a function's "sub esp" is one). The fault's frame comes from this trampoline
// instead, which the handler enters with [esp] = the faulting esp and the faulting eip stored
// just below that esp, where a call would have put it. Its unwind row is marked as a signal
// frame: the caller's row is then looked up at the faulting eip itself, and the frame's
// stack address (CFA) is read from [esp].
extern "C" [[noreturn]] void se_fault_trampoline() asm("vantrel_se_fault_trampoline");
asm(R"(
    .text
    .p2align 4
vantrel_se_fault_trampoline:
    .cfi_startproc simple
    .cfi_signal_frame
    # CFA = [esp]: DW_CFA_def_cfa_expression (DW_OP_breg4 0; DW_OP_deref)
    .cfi_escape 0x0f, 0x03, 0x74, 0x00, 0x06
    # the faulting eip (column 8) just below the CFA
    .cfi_offset 8, -4
    call vantrel_se_fault_entry
    .cfi_endproc
)");
#endif

namespace {

bool in_library(const void* address) {
    uintptr_t a = (uintptr_t)address;
    return a >= library_begin && a < library_end;
}

// A loaded image: from its base, SizeOfImage bytes.
void image_range(HMODULE module, uintptr_t& begin, uintptr_t& end) {
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    begin = (uintptr_t)base;
    end = begin + nt->OptionalHeader.SizeOfImage;
}

void find_library_range() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCWSTR)(void*)&find_library_range, &self) ||
        !self)
        return;
    image_range(self, library_begin, library_end);
}

#if defined(_WIN64)
// The C runtime's images: the library calls memcpy, memmove, memset, memchr, memcmp and
// strlen there, on its own buffers and the render target's.
struct image_s {
    uintptr_t begin, end;
};
image_s runtime_images[2];

void find_runtime_ranges() {
    const wchar_t* names[2] = {L"msvcrt.dll", L"ucrtbase.dll"};
    for (int i = 0; i < 2; ++i)
        if (HMODULE m = GetModuleHandleW(names[i])) image_range(m, runtime_images[i].begin, runtime_images[i].end);
}

bool in_runtime(DWORD64 address) {
    for (const image_s& r : runtime_images)
        if (address >= r.begin && address < r.end) return true;
    return false;
}

// A fault in a runtime routine that the library called is the library's fault at the call:
// caller = the context unwound out of the runtime's frames (a routine may call another of
// its own, memcpy memmove), when that lands in the library. A routine without unwind data
// is a leaf, its return address at [rsp].
bool unwind_into_library(const CONTEXT& fault, CONTEXT& caller) {
    caller = fault;
    for (int step = 0; step < 4 && in_runtime(caller.Rip); ++step) {
        DWORD64 base = 0;
        if (PRUNTIME_FUNCTION f = RtlLookupFunctionEntry(caller.Rip, &base, nullptr)) {
            void* data = nullptr;
            DWORD64 frame = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, caller.Rip, f, &caller, &data, &frame, nullptr);
        } else {
            caller.Rip = *reinterpret_cast<const DWORD64*>(caller.Rsp);
            caller.Rsp += 8;
        }
        if (in_library(reinterpret_cast<const void*>(caller.Rip))) return true;
    }
    return false;
}
#endif

bool is_fault(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
        return true;
    default:
        return false;
    }
}

// The export guards open on the installing thread, innermost first: where a fault's
// exception cannot unwind, the innermost one is entered again.
struct fault_scope {
    void* jump[5];  // __builtin_setjmp's buffer
    fault_scope* outer;
    // The thread's list of exception registrations at entry: the jump leaves frames that
    // had registrations in it (Wine's exception dispatch keeps one per handler call).
    EXCEPTION_REGISTRATION_RECORD* registrations;
};
fault_scope* innermost_scope = nullptr;

// The JVM raises and handles access violations of its own on purpose: only faults of this
// library's code on the installing thread are taken, and on x64 those of the C runtime's
// routines that the library called.
LONG CALLBACK se_vectored_handler(EXCEPTION_POINTERS* info) {
    if (GetCurrentThreadId() != se_thread.load(std::memory_order_relaxed) ||
        !is_fault(info->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    CONTEXT* c = info->ContextRecord;
#if defined(_WIN64)
    // Unwound only from the runtime's images: no lock is taken for the JVM's own faults.
    CONTEXT caller;
    const bool in_callee = !in_library(info->ExceptionRecord->ExceptionAddress);
    if (in_callee && !unwind_into_library(*c, caller)) return EXCEPTION_CONTINUE_SEARCH;
    fault_in_callee = in_callee;
#else
    if (!in_library(info->ExceptionRecord->ExceptionAddress)) return EXCEPTION_CONTINUE_SEARCH;
#endif
    fault_record = *info->ExceptionRecord;
    fault_context = *c;
#if defined(_WIN64)
    // The exception leaves from the library's call of the routine, as if the call threw.
    if (fault_in_callee) *c = caller;
    fault_pc = c->Rip;
    fault_sp = c->Rsp;
    // The machine frame, 16-byte aligned, below the faulting rsp (the x64 convention has no
    // red zone).
    DWORD64* frame = (DWORD64*)((c->Rsp - 8 - 5 * sizeof(DWORD64)) & ~(DWORD64)15);
    frame[0] = c->Rip;
    frame[1] = c->SegCs;
    frame[2] = c->EFlags;
    frame[3] = c->Rsp;
    frame[4] = c->SegSs;
    c->Rsp = (DWORD64)frame;
    c->Rip = (DWORD64)(void*)&se_fault_trampoline;
#else
    DWORD esp = c->Esp;
    ((DWORD*)esp)[-1] = c->Eip;
    // Below it, 16-byte aligned, the word the trampoline's unwind row reads the CFA from.
    DWORD slot = (esp - 2 * sizeof(DWORD)) & ~(DWORD)15;
    *(DWORD*)slot = esp;
    c->Esp = slot;
    c->Eip = (DWORD)(void*)&se_fault_trampoline;
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

// The runtime ends the process when a fault's exception reaches a function that may not
// throw. Instead, the innermost export guard is entered again: the frames up to it are
// left as they are. The exception object, taken as caught for the call, is let go first.
[[noreturn]] void fault_terminate() {
    if (fault_in_flight && innermost_scope && GetCurrentThreadId() == se_thread.load(std::memory_order_relaxed)) {
        if (abi::__cxa_current_exception_type() == &typeid(Exception*)) abi::__cxa_end_catch();
        __builtin_longjmp(innermost_scope->jump, 1);
    }
    if (previous_terminate) previous_terminate();
    std::abort();
}

}  // namespace

void run_export(JNIEnv* env, bool checkThread, void (*body)(void*), void* context) {
    LibraryFloatMode_c mode;
    jniarray::env = env;
    // Read again after the jump: kept in memory.
    JNIEnv* volatile guarded_env = env;
    fault_scope scope;
    // Only the installing thread's faults come here: only its guards are linked.
    const bool linked = GetCurrentThreadId() == se_thread.load(std::memory_order_relaxed);
    NT_TIB* tib = reinterpret_cast<NT_TIB*>(NtCurrentTeb());
    if (linked) {
        scope.outer = innermost_scope;
        scope.registrations = tib->ExceptionList;
        innermost_scope = &scope;
    }
    if (__builtin_setjmp(scope.jump)) {
        // Entered again by fault_terminate: the fault's exception could not unwind here.
        reinterpret_cast<NT_TIB*>(NtCurrentTeb())->ExceptionList = scope.registrations;
        Exception* e = fault_in_flight;
        fault_in_flight = nullptr;
        innermost_scope = scope.outer;
        if (e) {
            if (!guarded_env->ExceptionCheck()) e->throwJavaException(guarded_env);
            delete e;
        }
        return;
    }
    try {
        if (checkThread) check_jni_thread();
        body(context);
    } catch (Exception* e) {
        if (e == fault_in_flight) fault_in_flight = nullptr;
        if (!env->ExceptionCheck()) e->throwJavaException(env);
        delete e;
    } catch (...) {
        raise_system_exception(env);
    }
    if (linked) innermost_scope = scope.outer;
}

void setup_se_handling(JNIEnv* env) {
    if (++se_handling_refcount != 1) return;
    find_dump_directory(env);
    VANTREL_CHECK_AT(eh == nullptr, "util/exception", 50);
    if (!library_end) find_library_range();
#if defined(_WIN64)
    find_runtime_ranges();
#endif
    eh = new DumpHandler(dump_directory, &minidump_written, nullptr);
    previous_terminate = std::set_terminate(&fault_terminate);
    se_thread.store(GetCurrentThreadId(), std::memory_order_relaxed);
    previous_se_translator = AddVectoredExceptionHandler(1, &se_vectored_handler);
}

void restore_se_handling() {
    if (se_handling_refcount == 0 || --se_handling_refcount != 0) return;
    if (eh) delete eh;
    eh = nullptr;
    if (previous_se_translator) RemoveVectoredExceptionHandler(previous_se_translator);
    previous_se_translator = nullptr;
    std::set_terminate(previous_terminate);
    previous_terminate = nullptr;
    se_thread.store(0, std::memory_order_relaxed);
}

#if defined(_WIN64)
// The system id of the owner thread; all ones until the first check.
static std::atomic<u32> jni_owner_thread{0xFFFFFFFFu};

void check_jni_thread() {
    u32 tid = (u32)GetCurrentThreadId();
    u32 owner = 0xFFFFFFFFu;
    // Of two first calls at once exactly one becomes the owner.
    if (jni_owner_thread.compare_exchange_strong(owner, tid) || owner == tid) return;
    char text[256];
    throw new RuntimeException(Exception::format(text, sizeof text, "native(TH:%d,%d)", (int)owner, (int)tid));
}
#endif

#else
void setup_se_handling(JNIEnv*) {}
void restore_se_handling() {}
#endif

void consistency_failure(const char* expr, const char* file, int line, const char* function) {
    std::fprintf(stderr, "%s:%d: %s: check `%s' failed\n", file, line, function, expr);
    std::fflush(stderr);
    std::abort();
}

void throw_if_java_exception(JNIEnv* env) {
    if (env->ExceptionCheck()) throw new RuntimeException("Java exception pending");
}
