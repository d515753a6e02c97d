// Other programs on the same databases, for the tests of what the session
// says when a database is in use elsewhere or read-only: Firebird's own
// command-line tools, run as child processes.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace brivona::test {

// Runs a program (found on PATH) to its end; its exit status, -1 when it
// cannot be started. Its output is discarded.
inline int runProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Marks a database read-only (gfix), as an administrator would. No
// attachment may be open on it.
inline bool makeDatabaseReadOnly(const std::string& path) {
    return runProgram({"gfix", "-mode", "read_only", path, "-user", "SYSDBA"}) == 0;
}

// Another program holding a database open: isql-fb attached (embedded) to
// it, alive until the object goes away. An embedded engine of this process
// then finds the file locked by another engine instance.
class DatabaseHeldElsewhere {
public:
    explicit DatabaseHeldElsewhere(const std::string& path) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> argv = {"isql-fb", "-q", "-user", "SYSDBA", path};
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, "isql-fb", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (rc != 0) {
            pid_ = 0;
            return;
        }
        // Wait until the attachment answers a query.
        say("SELECT 'PRON' || 'TO' FROM RDB$DATABASE;\n");
        std::string seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char buf[512];
        while (seen.find("PRONTO") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = read(output_, buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, static_cast<std::size_t>(n));
        }
        ready_ = seen.find("PRONTO") != std::string::npos;
        output_text_ = seen;
    }
    ~DatabaseHeldElsewhere() {
        if (pid_ > 0) {
            say("QUIT;\n");
            close(input_);
            input_ = -1;
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (input_ >= 0) close(input_);
        if (output_ >= 0) close(output_);
    }
    DatabaseHeldElsewhere(const DatabaseHeldElsewhere&) = delete;
    DatabaseHeldElsewhere& operator=(const DatabaseHeldElsewhere&) = delete;

    bool ready() const { return ready_; }
    const std::string& output() const { return output_text_; }

private:
    void say(const std::string& text) {
        if (input_ >= 0 && write(input_, text.data(), text.size()) < 0) ready_ = false;
    }
    pid_t pid_ = 0;
    int input_ = -1;
    int output_ = -1;
    bool ready_ = false;
    std::string output_text_;
};

}  // namespace brivona::test
