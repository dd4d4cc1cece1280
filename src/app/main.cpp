/*
 * Starts the application and returns its result as the exit code.
 */
#include "app/run_app.hpp"

int main(int argc, char** argv) {
    return vorlane::app::run_app(argc, argv);
}
