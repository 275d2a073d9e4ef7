/*
 * Provides a callable that returns at once, leaving the window untouched.
 */
#include "host/controle_mise_a_jour.h"

namespace cerulia {

void lancerControleMiseAJourSilencieux(QWidget &fenetre)
{
    (void)fenetre;
}

} // namespace cerulia
