// Runs a command and writes the processor time it and its children took (user and system, in
// milliseconds to the microsecond) to a file: /usr/bin/time counts in hundredths of a second,
// too coarse for a start-up of some tens of milliseconds.
//   halvio_bench_cpu_time OUT_FILE COMMAND [ARGUMENTS...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_FILE COMMAND [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return 2;
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    if (std::FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%.3f %.3f\n", ms(usage.ru_utime), ms(usage.ru_stime));
        std::fclose(out);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
