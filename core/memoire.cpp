#include "core/memoire.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cerulia {

namespace {
bool renduPrevu = false;
}

void rendreMemoireLibre()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void planifierRenduMemoire()
{
    if (renduPrevu || QCoreApplication::instance() == nullptr)
        return;
    renduPrevu = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        renduPrevu = false;
        rendreMemoireLibre();
    });
}

} // namespace cerulia
