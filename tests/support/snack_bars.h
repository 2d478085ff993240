#pragma once
// Reading the snack bars a page shows, one at a time.

#include <QString>

class Navigator;

// The snack bar showing now, or the next one within two seconds ("(no snack bar within 2 s)" when none);
// then none is left showing or waiting, so the next check sees only what comes after.
QString takeSnackBar(const Navigator &navigator);
