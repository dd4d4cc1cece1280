#include <cstdio>

int main() {
    std::printf("vorlane-workbench %s\n", VORLANE_VERSION);
    return 0;
}
