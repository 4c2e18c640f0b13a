// The restarter program: runs the packages signed with the release key.
#include "restarter/restarter.h"

int main(int argc, char** argv) { return RestarterMain(argc, argv, UpdateReleaseKey); }
