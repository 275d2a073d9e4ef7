#include "host/application_hote.h"

int main(int argc, char **argv)
{
    return cerulia::executerHote(argc, argv);
}
