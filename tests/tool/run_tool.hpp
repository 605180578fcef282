// Runs the wexlan tool in a child process and collects its output and exit status.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The process environment, handed to posix_spawn so the child gets the same variables.
extern char **environ;

namespace tool_test {

struct result {
    // Stays -1 when posix_spawn fails.
    int status = -1; // exit status; 128 + signal when killed by a signal
    std::string out;
    std::string err;
};

// Reads the whole file as bytes, with no newline translation.
inline std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Truncates the file and writes the text byte for byte.
inline void spit(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A scratch directory removed at the end of the test.
struct scratch_dir {
    std::string path;
    scratch_dir() {
        char tmpl[] = "/tmp/wexlan-tool-XXXXXX";
        // mkdtemp replaces the XXXXXX in place and creates a directory with a unique name.
        path        = ::mkdtemp(tmpl);
    }
    ~scratch_dir() {
        // Write permission is restored first so rm can delete entries that a test made read-only,
        // and the path is single-quoted for the shell.
        std::string cmd = "chmod -R u+w '" + path + "' && rm -rf '" + path + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", path.c_str());
    }
    std::string file(const std::string &name, const std::string &text) const {
        std::string p = path + "/" + name;
        spit(p, text);
        return p;
    }
};

// Runs the tool with args; stdin_text goes to its standard input.
inline result run(const std::vector<std::string> &args, const std::string &stdin_text = "") {
    // Standard input, output and error all go through files in a fresh directory, which is removed
    // when io goes out of scope after the outputs have been read back.
    scratch_dir io;
    std::string in = io.file("stdin", stdin_text), out = io.path + "/stdout",
                err = io.path + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // argv[0] is the tool's path, followed by args. The pointers point into all, which outlives
    // the spawn, and the list ends with a null pointer.
    std::vector<std::string> all{WEXLAN_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    result r;
    if (posix_spawn(&pid, WEXLAN_TOOL, &actions, nullptr, argv.data(), environ) == 0) {
        int ws = 0;
        // waitpid is retried until it succeeds, so an interrupted wait does not lose the exit
        // status.
        while (waitpid(pid, &ws, 0) < 0) {}
        // A death by signal is encoded as 128 + the signal number, as a shell reports it.
        r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

} // namespace tool_test
