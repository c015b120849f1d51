/* A Windows program as a ported sibling is one, for the program kind's test. */
#include <stdio.h>

int main(void) {
  puts("hello from Windows");
  return 0;
}
