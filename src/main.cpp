// The process entry: no options of its own; everything happens in the shell's run.
#include "shell/run.hpp"

int main() {
  vellacorde::shell::run();
  return 0;
}
