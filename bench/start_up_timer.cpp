// Times whole processes: start_up_timer RUNS INPUT PROGRAM... runs every program RUNS times, in
// turns (one run of each program, then the next round), each with INPUT on standard input and
// standard output and standard error thrown away, and prints one line per program: the best and
// the median wall time in milliseconds, from just before the process is started to just after it
// has ended. Taking the programs in turns lets a change of the machine's load touch them alike.
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double run_once(const char* program, const char* input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program), nullptr};
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "start_up_timer: cannot start %s\n", program);
    std::exit(2);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  const auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: start_up_timer RUNS INPUT PROGRAM...\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  const char* input = argv[2];
  const int programs = argc - 3;
  std::vector<std::vector<double>> times(static_cast<std::size_t>(programs));
  for (int r = 0; r < runs; ++r) {
    for (int p = 0; p < programs; ++p) times[static_cast<std::size_t>(p)].push_back(run_once(argv[3 + p], input));
  }
  for (int p = 0; p < programs; ++p) {
    std::vector<double>& t = times[static_cast<std::size_t>(p)];
    std::sort(t.begin(), t.end());
    std::printf("%s %.3f %.3f\n", argv[3 + p], t.front(), t[t.size() / 2]);
  }
  return 0;
}
