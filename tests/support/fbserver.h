// A private Firebird server for tests that need the remote path
// ("host/port:path"): /usr/sbin/firebird started on loopback on a free port,
// with its own configuration, lock and temp folders and its own copy of the
// security database, in which SYSDBA gets a password of this run.
//
//   brivona::test::FirebirdServer server;
//   if (!server.start()) GTEST_SKIP() << server.error();
//   db.setCredentials("SYSDBA", server.password());
//   db.create(server.connectionString(dir.file("x.fdb")));
//
// The server is stopped by stop() or the destructor. Header-only.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdir.h"

extern char** environ;

namespace brivona::test {

class FirebirdServer {
public:
    FirebirdServer() = default;
    ~FirebirdServer() { stop(); }
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    // Starts the server and waits until it accepts connections. On failure
    // returns false and error() tells why.
    bool start() {
        stop();
        error_.clear();
        namespace fs = std::filesystem;
        const fs::path binary = "/usr/sbin/firebird";
        const fs::path isql = "/usr/bin/isql-fb";
        if (!fs::exists(binary)) return fail("Firebird server not installed (" + binary.string() + ")");
        if (!fs::exists(isql)) return fail("isql-fb not installed");
        fs::path install = installRoot();
        if (install.empty()) return fail("Firebird installation folder (plugins/libEngine12.so) not found");
        const fs::path security = "/var/lib/firebird/3.0/system/security3.fdb";
        if (!fs::exists(security)) return fail("security database not found: " + security.string());

        root_ = std::make_unique<TempDir>("brivona-fbserver");
        const fs::path root = root_->path();
        std::error_code ec;
        for (const char* entry : {"lib", "plugins", "UDF"})
            if (fs::exists(install / entry)) fs::create_directory_symlink(install / entry, root / entry, ec);
        fs::create_symlink(install / "firebird.msg", root / "firebird.msg", ec);
        // The character sets module is found only in a real folder under the root.
        fs::create_directory(root / "intl");
        for (const fs::directory_entry& e : fs::directory_iterator(install / "intl", ec))
            fs::copy_file(e.path(), root / "intl" / e.path().filename(), ec);
        for (const char* conf : {"plugins.conf", "fbintl.conf"}) {
            fs::path from = fs::exists(install / conf) ? install / conf : fs::path("/etc/firebird/3.0") / conf;
            if (fs::exists(from)) fs::copy_file(from, root / conf, ec);
        }
        fs::copy_file(security, root / "security3.fdb", ec);
        if (ec) return fail("cannot copy the security database: " + ec.message());
        fs::create_directory(root / "lock");
        fs::create_directory(root / "tmp");

        port_ = freePort();
        if (port_ <= 0) return fail("no free TCP port on 127.0.0.1");
        {
            std::ofstream conf(root / "firebird.conf");
            conf << "RemoteServicePort = " << port_ << "\n"
                 << "RemoteBindAddress = 127.0.0.1\n"
                 << "SecurityDatabase = " << (root / "security3.fdb").string() << "\n"
                 << "UdfAccess = None\n";
            std::ofstream aliases(root / "databases.conf");
            aliases << "security.db = " << (root / "security3.fdb").string() << "\n";
        }

        password_ = randomPassword();
        {
            std::ofstream sql(root / "password.sql");
            sql << "CREATE OR ALTER USER SYSDBA PASSWORD '" << password_ << "' USING PLUGIN Srp;\nCOMMIT;\n";
        }
        const std::string log = (root / "server.log").string();
        pid_t isqlPid = spawn({isql.string(), "-q", "-user", "SYSDBA", "-i", (root / "password.sql").string(),
                               (root / "security3.fdb").string()},
                              (root / "isql.log").string());
        int status = 0;
        if (isqlPid <= 0 || waitpid(isqlPid, &status, 0) != isqlPid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return fail("cannot set the SYSDBA password: " + readFile(root / "isql.log"));

        pid_ = spawn({binary.string()}, log);
        if (pid_ <= 0) return fail("cannot start " + binary.string());
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return fail("the server exited at once: " + readFile(log));
            }
            if (accepting()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return fail("the server does not accept connections on port " + std::to_string(port_));
    }

    // Stops the server (SIGTERM, then SIGKILL) and removes its folder.
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            int status = 0;
            while (waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            pid_ = -1;
        }
        root_.reset();
    }

    bool running() const { return pid_ > 0; }
    int port() const { return port_; }
    std::string user() const { return "SYSDBA"; }
    const std::string& password() const { return password_; }
    const std::string& error() const { return error_; }
    // The name Database::connect takes to reach `path` through this server.
    std::string connectionString(const std::string& path) const {
        return "localhost/" + std::to_string(port_) + ":" + path;
    }

private:
    bool fail(const std::string& why) {
        error_ = "Firebird server not available: " + why;
        stop();
        return false;
    }

    static std::filesystem::path installRoot() {
        for (const char* dir : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                                "/usr/lib/firebird/3.0", "/opt/firebird"})
            if (std::filesystem::exists(std::filesystem::path(dir) / "plugins" / "libEngine12.so")) return dir;
        return {};
    }

    static int freePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        int port = -1;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        ::close(fd);
        return port;
    }

    bool accepting() const {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return false;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    static std::string randomPassword() {
        std::random_device rd;
        std::ostringstream out;
        out << 't' << std::hex << (rd() & 0xffffff);
        return out.str();
    }

    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Runs argv with this server's environment, output to `log`.
    pid_t spawn(const std::vector<std::string>& argv, const std::string& log) const {
        const std::filesystem::path root = root_->path();
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string var = *e;
            if (var.rfind("FIREBIRD=", 0) == 0 || var.rfind("FIREBIRD_LOCK=", 0) == 0 ||
                var.rfind("FIREBIRD_TMP=", 0) == 0)
                continue;
            env.push_back(var);
        }
        env.push_back("FIREBIRD=" + root.string());
        env.push_back("FIREBIRD_LOCK=" + (root / "lock").string());
        env.push_back("FIREBIRD_TMP=" + (root / "tmp").string());
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int in = ::open("/dev/null", O_RDONLY);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            if (in >= 0) ::dup2(in, 0);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        return pid;
    }

    std::unique_ptr<TempDir> root_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string password_;
    std::string error_;
};

}  // namespace brivona::test
