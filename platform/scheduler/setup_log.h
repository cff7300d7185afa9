// Test control: the set-up calls a schedule's owner makes (attribute, creation, hook and log
// registration, key creation), one line each, while a SetupCallCapture is alive.
#pragma once

#include <string>

#include "quorvel/line_capture.h"

namespace Quorvel::Scheduler {

struct SetupCall {
    std::string text; // the call's name and the arguments that are not functions
};

class SetupCallCapture : public Quorvel::LineCapture<SetupCall> {
public:
    SetupCallCapture();
};

// Records a set-up call (printf-style) when a capture is alive.
void NoteSetupCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Quorvel::Scheduler
