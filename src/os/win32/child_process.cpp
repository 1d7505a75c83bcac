// The child program on Windows: CreateProcessW with a quoted command line, in a job object that
// kills it when this process ends however it ends. Its standard input is an anonymous pipe; its
// other input a named pipe of this process, which the child opens by name (ffmpeg reads any file
// name, and Windows gives a child no descriptor beyond the three standard ones). The pipe is
// connected at the first write (write_all), once the child has opened it: ffmpeg opens its inputs
// one after the other, reading the first before it opens the second. Its standard error goes to
// a temporary file that is removed when closed.
#include "os/child_process.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>

#include "os/win32/wide.h"

namespace {

HANDLE job = nullptr;
std::atomic<HANDLE> running{nullptr};
HANDLE errors = INVALID_HANDLE_VALUE;
HANDLE extra_server = INVALID_HANDLE_VALUE;

// One argument as the C runtime's parser takes it back: in quotes, backslashes before a quote
// doubled.
void append_quoted(std::wstring* line, const std::wstring& arg) {
    if (!line->empty()) *line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        *line += arg;
        return;
    }
    *line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') backslashes = backslashes * 2 + 1;
        line->append(backslashes, L'\\');
        backslashes = 0;
        *line += c;
    }
    line->append(backslashes * 2, L'\\');
    *line += L'"';
}

// The full name of `name` in a folder of PATH; "" when none has it.
std::wstring find_on_path(const char* name) {
    wchar_t path[32768];
    const DWORD length = GetEnvironmentVariableW(L"PATH", path, 32768);
    if (length == 0 || length >= 32768) return L"";
    const std::wstring dirs = path, file = wide(name);
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(L';', start);
        if (end == std::wstring::npos) end = dirs.size();
        if (end > start) {
            std::wstring candidate = dirs.substr(start, end - start);
            if (candidate.back() != L'\\' && candidate.back() != L'/') candidate += L'\\';
            candidate += file;
            const DWORD a = GetFileAttributesW(candidate.c_str());
            if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return L"";
}

int descriptor_of(HANDLE h) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) CloseHandle(h);
    return fd;
}

void close_handle(HANDLE* h) {
    if (*h != INVALID_HANDLE_VALUE && *h != nullptr) CloseHandle(*h);
    *h = INVALID_HANDLE_VALUE;
}

}  // namespace

bool child_program_on_path(const char* name) {
    return !find_on_path(name).empty();
}

std::string child_extra_input_name() {
    static std::atomic<uint32_t> counter{0};
    return "\\\\.\\pipe\\three-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(counter.fetch_add(1));
}

bool child_start(const std::vector<std::string>& args, const std::string& extra_name,
                 ChildProcess* child) {
    *child = kNoChild;
    if (args.empty()) return false;
    const std::wstring program = find_on_path(args[0].c_str());
    if (program.empty()) return false;
    if (job == nullptr) {
        job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (job != nullptr)
            SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input_read = INVALID_HANDLE_VALUE, input_write = INVALID_HANDLE_VALUE;
    if (CreatePipe(&input_read, &input_write, &inherited, 1 << 20) == 0) return false;
    SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
    close_handle(&extra_server);
    extra_server = CreateNamedPipeW(
        wide(extra_name.c_str()).c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 1 << 20, 0, 0, nullptr);
    HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, 0, nullptr);
    child_errors_clear();
    wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) != 0 && GetTempFileNameW(folder, L"thr", 0, name) != 0) {
        errors = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                             nullptr);
        if (errors == INVALID_HANDLE_VALUE) DeleteFileW(name);
    }
    std::wstring line;
    for (const std::string& a : args) append_quoted(&line, wide(a.c_str()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_read;
    startup.hStdOutput = null;
    startup.hStdError = errors != INVALID_HANDLE_VALUE ? errors : null;
    PROCESS_INFORMATION process{};
    const bool started = extra_server != INVALID_HANDLE_VALUE &&
                         CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr,
                                        &startup, &process) != 0;
    CloseHandle(input_read);
    close_handle(&null);
    if (!started) {
        CloseHandle(input_write);
        close_handle(&extra_server);
        return false;
    }
    // In the job before it runs a single instruction, so that it can start nothing outside it.
    if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    running.store(process.hProcess);
    const int extra = descriptor_of(extra_server);
    extra_server = INVALID_HANDLE_VALUE;  // the descriptor's now
    *child =
        ChildProcess{static_cast<int64_t>(process.dwProcessId), descriptor_of(input_write), extra};
    return true;
}

bool child_wait(ChildProcess* child) {
    const HANDLE h = running.exchange(nullptr);
    if (h == nullptr) return false;
    WaitForSingleObject(h, INFINITE);
    DWORD code = 1;
    const bool ended_well = GetExitCodeProcess(h, &code) != 0 && code == 0;
    CloseHandle(h);
    child->id = -1;
    return ended_well;
}

void child_kill_now(ChildProcess* child) {
    const HANDLE h = running.exchange(nullptr);
    if (h == nullptr) return;
    TerminateProcess(h, 1);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    child->id = -1;
}

std::string child_errors() {
    std::string said;
    if (errors == INVALID_HANDLE_VALUE) return said;
    LARGE_INTEGER start{};
    SetFilePointerEx(errors, start, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD n = 0;
    while (said.size() < (std::size_t{1} << 20) &&
           ReadFile(errors, buffer, sizeof buffer, &n, nullptr) != 0 && n > 0)
        said.append(buffer, n);
    return said;
}

void child_errors_clear() {
    close_handle(&errors);
}
