#include "host/application_hote.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

int main(int argc, char **argv)
{
#ifndef _WIN32
    // Tout fichier créé par le programme (base, réglages, journal, cache) est privé à l'utilisateur.
    ::umask(077);
#endif
    return cerulia::executerHote(argc, argv);
}
