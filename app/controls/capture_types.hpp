#pragma once
// The capture pipeline's request, target, error and clock as the recording flow uses them:
// what one take records, the sentence a failed take reports, and the pausable clock of a take.
#include "core/capture/capture_error.hpp"
#include "core/capture/capture_request.hpp"
#include "core/capture/recording_clock.hpp"
