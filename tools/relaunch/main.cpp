// The restart helper. Started by the program just before it quits, with no arguments:
// waits until that program has ended, then starts the program again from ../bin/
// beside this helper's own folder, and exits. It runs nothing named from outside.
//
// The process to wait for is the one given in LAUNCHER_PID (the program sets it,
// since a detached start leaves the helper with another parent), else the parent.

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr auto kMaxWait = std::chrono::seconds(30);

pid_t pidFromEnvironment()
{
    const char* text = std::getenv("LAUNCHER_PID");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v <= 1 || v > INT_MAX)
        return 0;
    return pid_t(v);
}

// A process that has exited but not yet been reaped still answers kill(); its state in
// /proc tells it apart.
bool isZombie(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return false;
    const char state = line[close + 2];
    return state == 'Z' || state == 'X';
}

bool hasEnded(pid_t pid, bool isParent)
{
    if (isParent && getppid() != pid)
        return true;
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    return isZombie(pid);
}

// The folder that holds this helper, from the kernel rather than from argv.
std::string ownFolder()
{
    char buf[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return {};
    std::string path(buf, size_t(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}

int main()
{
    const pid_t fromEnv = pidFromEnvironment();
    const bool watchParent = fromEnv == 0;
    const pid_t watched = watchParent ? getppid() : fromEnv;
    unsetenv("LAUNCHER_PID");

    const std::string folder = ownFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "Relaunch: cannot find its own folder\n");
        return 1;
    }
    const std::string program = folder + "/../bin/tarlowen";

    const auto deadline = std::chrono::steady_clock::now() + kMaxWait;
    while (!hasEnded(watched, watchParent)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // The program is still running: a second copy would be worse than none.
            std::fprintf(stderr, "Relaunch: the program did not end; not restarting it\n");
            return 1;
        }
        std::this_thread::sleep_for(kPoll);
    }

    if (access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "Relaunch: cannot run %s\n", program.c_str());
        return 1;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "Relaunch: cannot start the program: %s\n", std::strerror(errno));
        return 1;
    }
    if (child == 0) {
        // Its own session: the new program outlives this helper and any terminal.
        setsid();
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execv(program.c_str(), argv);
        _exit(127);
    }
    return 0;
}
