/*
 * Passes the command line to App::Main and returns its exit code.
 */
#include "app/App.h"

int main(int argc, char** argv) { return Torvik::App::Main(argc, argv); }
