#pragma once

#include "Failure.h"

// The program declining what it was asked, for a reason the operator can act on (a backup
// while data is being written, a conversion that is not needed); nothing was changed.
class Refusal : public Failure {
public:
    using Failure::Failure;
};
