// tavelin-portal: the fusion archive in a browser (Portal.h).
#include "portal/Portal.h"

int main(int argc, char** argv) {
    return tav::portal::PortalMain(argc, argv);
}
