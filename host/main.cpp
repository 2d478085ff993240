#include "main.h"

int main(int argc, char **argv)
{
    return korvaniMain(argc, argv);
}
