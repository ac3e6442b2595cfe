#pragma once

// Runs linedrift-cli as a child process with its output captured, as a user's shell would.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

struct cChild_Result {
    int Exit_Code = -1; // -1 when the child did not exit normally
    std::string Out;
    std::string Err;
};

// Where the child's standard output goes: a pipe the test reads, a pipe whose reader has gone
// (as with `| true`), a device that is always full, or nowhere (closed, as with `>&-`).
enum class cStdout { Pipe, Broken_Pipe, Full, Closed };

class cChild_Process {
public:
    // Runs linedrift-cli, or `program` (looked up in PATH), with the arguments, under the messages
    // locale `locale` (LC_ALL; C, Russian texts, unless told) whatever the test's own environment
    // says.
    explicit cChild_Process(std::vector<std::string> arguments, cStdout stdout_to = cStdout::Pipe,
                            const char* program = LINEDRIFT_CLI_PATH,
                            const std::string& locale = "C")
    {
        arguments.insert(arguments.begin(), program);
        int out_pipe[2];
        int err_pipe[2];
        if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdout_to == cStdout::Pipe || stdout_to == cStdout::Broken_Pipe) {
            posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
        } else if (stdout_to == cStdout::Full) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
        } else {
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        }
        posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
        // A broken pipe has no reader from the start: a child that writes at once (before the
        // parent would have closed its end) still finds it broken.
        if (stdout_to == cStdout::Broken_Pipe) {
            close(out_pipe[0]);
            out_pipe[0] = -1;
        }
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
            if (fd >= 0) {
                posix_spawn_file_actions_addclose(&actions, fd);
            }
        }
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view variable(*entry);
            if (!variable.starts_with("LC_") && !variable.starts_with("LANG=") &&
                !variable.starts_with("LANGUAGE=")) {
                environment.emplace_back(variable);
            }
        }
        environment.push_back("LC_ALL=" + locale);
        std::vector<char*> envp;
        envp.reserve(environment.size() + 1);
        for (std::string& variable : environment) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        const int spawned =
            posix_spawnp(&Pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out_pipe[1]);
        close(err_pipe[1]);
        Out_Fd = out_pipe[0];
        Err_Fd = err_pipe[0];
        if (spawned != 0) {
            throw std::runtime_error("cannot start " + arguments[0]);
        }
    }

    ~cChild_Process()
    {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        if (Out_Fd >= 0) {
            close(Out_Fd);
        }
        if (Err_Fd >= 0) {
            close(Err_Fd);
        }
    }

    cChild_Process(const cChild_Process&) = delete;
    cChild_Process& operator=(const cChild_Process&) = delete;

    pid_t Pid_Of() const { return Pid; }

    // Waits until the child has installed its signal handler (its SigCgt mask shows SIGINT,
    // SIGTERM and SIGHUP caught).
    bool Wait_For_Interrupt_Handler(std::chrono::milliseconds timeout) const
    {
        const uint64_t wanted = (uint64_t{1} << (SIGINT - 1)) | (uint64_t{1} << (SIGTERM - 1)) |
                                (uint64_t{1} << (SIGHUP - 1));
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.rfind("SigCgt:", 0) == 0 &&
                    (std::stoull(line.substr(7), nullptr, 16) & wanted) == wanted) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Reads both streams to their end and waits for the exit; kills the child after `timeout`.
    cChild_Result Finish(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        cChild_Result result;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        pollfd fds[2] = {{Out_Fd, POLLIN, 0}, {Err_Fd, POLLIN, 0}};
        std::string* sinks[2] = {&result.Out, &result.Err};
        int open_streams = Out_Fd >= 0 ? 2 : 1;
        while (open_streams > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ADD_FAILURE() << "linedrift-cli did not end within " << timeout.count() << " ms";
                kill(Pid, SIGKILL);
                break;
            }
            if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) {
                    continue;
                }
                char buffer[65536];
                const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    sinks[i]->append(buffer, static_cast<size_t>(got));
                } else {
                    close(fds[i].fd);
                    (i == 0 ? Out_Fd : Err_Fd) = -1;
                    fds[i].fd = -1;
                    --open_streams;
                }
            }
        }
        int status = 0;
        waitpid(Pid, &status, 0);
        Pid = -1;
        if (WIFEXITED(status)) {
            result.Exit_Code = WEXITSTATUS(status);
        }
        return result;
    }

private:
    pid_t Pid = -1;
    int Out_Fd = -1;
    int Err_Fd = -1;
};

inline cChild_Result Run_Cli_Process(std::vector<std::string> arguments,
                                     cStdout stdout_to = cStdout::Pipe,
                                     const std::string& locale = "C")
{
    cChild_Process child(std::move(arguments), stdout_to, LINEDRIFT_CLI_PATH, locale);
    return child.Finish();
}

// Runs a shell script, with linedrift-cli's path as its $1.
inline cChild_Result Run_Shell_Process(const std::string& script)
{
    cChild_Process child({"-c", script, "sh", LINEDRIFT_CLI_PATH}, cStdout::Pipe, "sh");
    return child.Finish();
}
